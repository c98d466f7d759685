// Triggers are tested for overlap by our own box and sphere tests; they must agree with Bullet's
// box-box contact wherever the two boxes are clearly apart or clearly into each other.
#include "engine/physics/ShapeOverlap.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include <cmath>
#include <optional>
#include <random>
#include <string>

namespace eng::physics_detail {
namespace {

OrientedBox Box(glm::vec3 center, glm::vec3 half, glm::quat rotation = glm::quat(1, 0, 0, 0))
{
    return {center, glm::mat3_cast(rotation), half};
}

glm::quat Turn(float degrees, glm::vec3 axis) { return glm::angleAxis(glm::radians(degrees), glm::normalize(axis)); }

struct BoxCase {
    const char* name;
    OrientedBox a;
    OrientedBox b;
    bool overlaps;
};

class BoxPairTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxPairTest, AnswersAsTheGeometrySays)
{
    const BoxCase& c = GetParam();
    EXPECT_EQ(Overlaps(c.a, c.b), c.overlaps);
    EXPECT_EQ(Overlaps(c.b, c.a), c.overlaps) << "either way round";
}

const glm::vec3 kUnit(0.5f);

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxPairTest,
    ::testing::Values(
        BoxCase{"Same", Box({0, 0, 0}, kUnit), Box({0, 0, 0}, kUnit), true},
        BoxCase{"InsideTheOther", Box({0, 0, 0}, glm::vec3(5)), Box({1, 2, -1}, kUnit, Turn(30, {1, 2, 3})), true},
        BoxCase{"ApartAlongX", Box({0, 0, 0}, kUnit), Box({1.01f, 0, 0}, kUnit), false},
        BoxCase{"FacesTouching", Box({0, 0, 0}, kUnit), Box({1.0f, 0, 0}, kUnit), true},
        BoxCase{"ApartAlongZ", Box({0, 0, 0}, glm::vec3(1, 1, 2)), Box({0, 0, 3.1f}, glm::vec3(1, 1, 1)), false},
        // A slab along the diagonal x = z: its world bounds hold the box, the slab does not.
        BoxCase{"InsideTheBoundsOfATurnedSlab", Box({0, 0, 0}, glm::vec3(0.1f, 2, 5), Turn(45, {0, 1, 0})),
                Box({3, 0, -3}, kUnit), false},
        BoxCase{"OnATurnedSlab", Box({0, 0, 0}, glm::vec3(0.1f, 2, 5), Turn(45, {0, 1, 0})), Box({2, 0, 2.3f}, kUnit),
                true},
        // Two edges crossing at right angles: only the axis across both edges keeps them apart.
        BoxCase{"EdgesPassing", Box({0, 0, 0}, kUnit, Turn(45, {0, 0, 1})),
                Box({0, 1.45f, 0}, kUnit, Turn(45, {1, 0, 0})), false},
        BoxCase{"EdgesCrossing", Box({0, 0, 0}, kUnit, Turn(45, {0, 0, 1})),
                Box({0, 1.40f, 0}, kUnit, Turn(45, {1, 0, 0})), true}),
    [](const auto& named) { return std::string(named.param.name); });

TEST(ShapeOverlapTest, EdgeCaseIsKeptApartOnlyByTheAxisAcrossTheEdges)
{
    // The two boxes above, nearly touching: each box's own faces see an overlap. Were the nine
    // edge axes left out, they would read as overlapping.
    const OrientedBox a = Box({0, 0, 0}, kUnit, Turn(45, {0, 0, 1}));
    const OrientedBox b = Box({0, 1.45f, 0}, kUnit, Turn(45, {1, 0, 0}));
    auto faceGap = [](const OrientedBox& from, const OrientedBox& to, int axis) {
        const glm::vec3 n = from.axes[axis];
        float reach = from.half[axis];
        for (int k = 0; k < 3; ++k) reach += to.half[k] * std::fabs(glm::dot(n, to.axes[k]));
        return std::fabs(glm::dot(to.center - from.center, n)) - reach;
    };
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_LT(faceGap(a, b, axis), 0.0f) << "a's face " << axis;
        EXPECT_LT(faceGap(b, a, axis), 0.0f) << "b's face " << axis;
    }
    EXPECT_FALSE(Overlaps(a, b));
}

// Bullet's box-box contact: the depth of the deepest point, or nothing when apart.
std::optional<float> BulletDepth(const OrientedBox& a, const OrientedBox& b)
{
    btBoxShape shapeA(btVector3(a.half.x, a.half.y, a.half.z));
    btBoxShape shapeB(btVector3(b.half.x, b.half.y, b.half.z));
    shapeA.setMargin(0);
    shapeB.setMargin(0);
    auto pose = [](const OrientedBox& box) {
        const glm::mat3& m = box.axes;
        btTransform t;
        t.setBasis(btMatrix3x3(m[0].x, m[1].x, m[2].x, m[0].y, m[1].y, m[2].y, m[0].z, m[1].z, m[2].z));
        t.setOrigin(btVector3(box.center.x, box.center.y, box.center.z));
        return t;
    };
    struct Deepest final : btDiscreteCollisionDetectorInterface::Result {
        void setShapeIdentifiersA(int, int) override {}
        void setShapeIdentifiersB(int, int) override {}
        void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override
        {
            if (!deepest || depth < *deepest) deepest = depth;
        }
        std::optional<float> deepest;
    } result;
    btBoxBoxDetector detector(&shapeA, &shapeB);
    btDiscreteCollisionDetectorInterface::ClosestPointInput input;
    input.m_transformA = pose(a);
    input.m_transformB = pose(b);
    detector.getClosestPoints(input, result, nullptr);
    return result.deepest;
}

TEST(ShapeOverlapTest, BoxesAgreeWithBulletsBoxContact)
{
    std::mt19937 random(14);
    std::uniform_real_distribution<float> size(0.1f, 3.0f);
    std::uniform_real_distribution<float> place(-3.0f, 3.0f);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    std::uniform_real_distribution<float> direction(-1.0f, 1.0f);
    auto randomBox = [&] {
        const glm::vec3 axis(direction(random), direction(random), direction(random) + 1e-3f);
        return Box({place(random), place(random), place(random)}, {size(random), size(random), size(random)},
                   Turn(angle(random), axis));
    };
    int apart = 0;
    int into = 0;
    for (int i = 0; i < 4000; ++i) {
        const OrientedBox a = randomBox();
        const OrientedBox b = randomBox();
        const std::optional<float> depth = BulletDepth(a, b);
        // Bullet reports points a little apart too; only clear answers are compared.
        if (depth && *depth < -1e-3f) {
            ++into;
            EXPECT_TRUE(Overlaps(a, b)) << "case " << i << " is " << -*depth << " m deep";
        } else if (!depth) {
            ++apart;
            EXPECT_FALSE(Overlaps(a, b)) << "case " << i;
        }
    }
    EXPECT_GT(apart, 400) << "the sample holds many pairs of each kind";
    EXPECT_GT(into, 400);
}

struct BallCase {
    const char* name;
    OrientedBox box;
    Ball ball;
    bool overlaps;
};

class BoxBallTest : public ::testing::TestWithParam<BallCase> {};

TEST_P(BoxBallTest, AnswersAsTheGeometrySays) { EXPECT_EQ(Overlaps(GetParam().box, GetParam().ball), GetParam().overlaps); }

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxBallTest,
    ::testing::Values(BallCase{"CentreInside", Box({0, 0, 0}, kUnit), Ball{{0.2f, 0, 0}, 0.1f}, true},
                      BallCase{"BeforeAFace", Box({0, 0, 0}, kUnit), Ball{{1.4f, 0, 0}, 0.92f}, true},
                      BallCase{"ClearOfAFace", Box({0, 0, 0}, kUnit), Ball{{1.4f, 0, 0}, 0.85f}, false},
                      // Off a corner: 0.5 m out along each axis is 0.87 m from the corner.
                      BallCase{"ClearOfACorner", Box({0, 0, 0}, kUnit), Ball{{1, 1, 1}, 0.8f}, false},
                      BallCase{"OnACorner", Box({0, 0, 0}, kUnit), Ball{{1, 1, 1}, 0.9f}, true},
                      // Along the turned box's own axis, the corner a fixed box would have is gone.
                      BallCase{"WhereATurnedBoxIsNot", Box({0, 0, 0}, kUnit, Turn(45, {0, 0, 1})),
                               Ball{{0.45f, 0.45f, 0}, 0.05f}, false},
                      BallCase{"BigBallAround", Box({0, 0, 0}, kUnit), Ball{{0, 50, 0}, 100.0f}, true}),
    [](const auto& named) { return std::string(named.param.name); });

TEST(ShapeOverlapTest, BallsMeetWithinTheirRadiiAdded)
{
    EXPECT_TRUE(Overlaps(Ball{{0, 0, 0}, 1.0f}, Ball{{0, 1.9f, 0}, 1.0f}));
    EXPECT_FALSE(Overlaps(Ball{{0, 0, 0}, 1.0f}, Ball{{0, 2.1f, 0}, 1.0f}));
    EXPECT_TRUE(Overlaps(Ball{{0, 0, 0}, 100.0f}, Ball{{30, 40, 0}, 0.5f}));
}

} // namespace
} // namespace eng::physics_detail
