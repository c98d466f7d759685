// Rays through static meshes are tested by our own triangle test, which must answer exactly as
// Bullet's does inside its mesh shapes: the same hits, fractions and normals, bit for bit.
#include "engine/physics/RayTriangle.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

namespace eng::physics_detail {
namespace {

struct Answer {
    bool hit = false;
    float fraction = 0.0f;
    glm::vec3 normal{0.0f};
};

// Bullet's test, set up as the physics world's rays set it up for a mesh.
struct BulletTriangle final : btTriangleRaycastCallback {
    BulletTriangle(const btVector3& from, const btVector3& to, float bound)
        : btTriangleRaycastCallback(from, to, kF_UseGjkConvexCastRaytest)
    {
        m_hitFraction = bound;
    }
    btScalar reportHit(const btVector3& normal, btScalar fraction, int, int) override
    {
        answer = {true, fraction, {normal.x(), normal.y(), normal.z()}};
        return fraction;
    }
    Answer answer;
};

Answer OfBullet(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 from, glm::vec3 to, float bound)
{
    BulletTriangle test({from.x, from.y, from.z}, {to.x, to.y, to.z}, bound);
    btVector3 corners[3] = {{a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}};
    test.processTriangle(corners, 0, 0);
    return test.answer;
}

Answer Ours(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 from, glm::vec3 to, float bound)
{
    Answer answer;
    answer.hit = RayTriangle::Make(a, b, c, nullptr, 0).Meets(from, to, bound, answer.fraction, answer.normal);
    return answer;
}

void ExpectSame(const Answer& ours, const Answer& bullet, int ray)
{
    ASSERT_EQ(ours.hit, bullet.hit) << "ray " << ray;
    if (!ours.hit) return;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(ours.fraction), std::bit_cast<std::uint32_t>(bullet.fraction)) << "ray " << ray;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(ours.normal[i]), std::bit_cast<std::uint32_t>(bullet.normal[i]))
            << "ray " << ray << " axis " << i;
    }
}

// Road-like triangles (wide, nearly flat, far from the origin) met by wheel probes from above
// and below, and sensors skimming along them; many rays end near an edge or a corner.
TEST(RayTriangleTest, AnswersAsBulletsOwnTriangleTestBitForBit)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(-800.0f, 800.0f);
    std::uniform_real_distribution<float> near(-6.0f, 6.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int hits = 0;
    int misses = 0;
    for (int ray = 0; ray < 40000; ++ray) {
        const glm::vec3 base(place(random), place(random) * 0.05f, place(random));
        const glm::vec3 a = base;
        const glm::vec3 b = base + glm::vec3(near(random), near(random) * 0.2f, near(random));
        const glm::vec3 c = base + glm::vec3(near(random), near(random) * 0.2f, near(random));
        // A point on the triangle's plane, inside or just outside it.
        const float u = unit(random) * 1.2f - 0.1f;
        const float v = (1.0f - u) * (unit(random) * 1.2f - 0.1f);
        const glm::vec3 on = a + u * (b - a) + v * (c - a);
        glm::vec3 from;
        glm::vec3 to;
        switch (ray % 3) {
        case 0:   // a wheel probe down onto it
            from = on + glm::vec3(0.0f, 0.6f + unit(random), 0.0f);
            to = on - glm::vec3(0.0f, 0.3f + unit(random), 0.0f);
            break;
        case 1:   // from below: its back face
            from = on - glm::vec3(0.0f, 0.5f, 0.0f);
            to = on + glm::vec3(0.0f, 0.5f, 0.0f);
            break;
        default:   // a long sensor nearly along it
            from = on + glm::vec3(near(random) * 3.0f, 0.05f, near(random) * 3.0f);
            to = on + (on - from) * (0.5f + unit(random));
            break;
        }
        const float bound = ray % 5 == 0 ? unit(random) : 1.0f;
        const Answer ours = Ours(a, b, c, from, to, bound);
        ExpectSame(ours, OfBullet(a, b, c, from, to, bound), ray);
        (ours.hit ? hits : misses) += 1;
    }
    // Both outcomes must have been exercised for the comparison to mean anything.
    EXPECT_GT(hits, 1000);
    EXPECT_GT(misses, 1000);
}

TEST(RayTriangleTest, DegenerateTrianglesAndSegmentsAnswerAsBulletDoes)
{
    const glm::vec3 a(1.0f, 0.0f, 1.0f);
    const glm::vec3 b(3.0f, 0.0f, 1.0f);
    const glm::vec3 c(1.0f, 0.0f, 4.0f);
    const glm::vec3 above(1.5f, 1.0f, 1.5f);
    const glm::vec3 below(1.5f, -1.0f, 1.5f);
    const struct {
        glm::vec3 a, b, c, from, to;
    } cases[] = {
        {a, b, c, above, below},                  // straight through
        {a, b, c, below, above},                  // through the back
        {a, a, c, above, below},                  // two corners in one place
        {a, b, glm::vec3(5.0f, 0.0f, 1.0f), above, below},   // corners in a line
        {a, b, c, above, above},                  // no length
        {a, b, c, glm::vec3(1.5f, 0.0f, 1.5f), below},       // starts on it
        {a, b, c, glm::vec3(2.0f, 1.0f, 1.0f), glm::vec3(2.0f, -1.0f, 1.0f)},   // through an edge
        {a, b, c, glm::vec3(1.0f, 1.0f, 1.0f), glm::vec3(1.0f, -1.0f, 1.0f)},   // through a corner
    };
    for (int k = 0; k < static_cast<int>(std::size(cases)); ++k) {
        const auto& t = cases[k];
        ExpectSame(Ours(t.a, t.b, t.c, t.from, t.to, 1.0f), OfBullet(t.a, t.b, t.c, t.from, t.to, 1.0f), k);
    }
    EXPECT_TRUE(Ours(a, b, c, above, below, 1.0f).hit);
    EXPECT_FALSE(Ours(a, b, c, above, above, 1.0f).hit);
}

} // namespace
} // namespace eng::physics_detail
