/*
 * Checks the camera's conversions between screen pixels, world points and rays, plus its viewport
 * rectangle, field of view and layer mask. Each test gets a fresh world with one camera, sets the
 * pose or lens, and passes the screen size with each call, so no window or renderer is needed.
 * Screen points are pixels with y growing upwards, and unrotated cameras look along +z. Results
 * are compared by direction or angle, with tolerances for float rounding.
 */
#include "engine/core/World.h"
#include "engine/render/Camera.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace eng {
namespace {

class CameraTest : public ::testing::Test {
protected:
    World world;
    // Members are built in order of declaration, so the world has to come before the object, and
    // the object before its camera.
    Object& object = world.CreateObject("Camera");
    Camera& camera = object.AddComponent<Camera>();
};

TEST_F(CameraTest, CentreOfTheScreenLooksAlongForward)
{
    object.transform().SetPosition({1.0f, 2.0f, 3.0f});
    object.transform().SetEulerAngles({0.0f, 90.0f, 0.0f});   // facing +x
    const Ray ray = camera.ScreenPointToRay({320.0f, 180.0f}, {640, 360});
    EXPECT_NEAR(ray.direction.x, 1.0f, 1e-4f);
    EXPECT_NEAR(ray.direction.y, 0.0f, 1e-4f);
    EXPECT_NEAR(ray.direction.z, 0.0f, 1e-4f);
    // The origin of the centre ray lies on the near plane, not at the camera, so its distance from
    // the camera's position equals nearClipPlane.
    EXPECT_NEAR(glm::length(ray.origin - glm::vec3(1.0f, 2.0f, 3.0f)), camera.nearClipPlane, 1e-3f);
}

TEST_F(CameraTest, RightAndTopOfTheScreenPointRightAndUp)
{
    const Ray right = camera.ScreenPointToRay({640.0f, 180.0f}, {640, 360});
    const Ray top = camera.ScreenPointToRay({320.0f, 360.0f}, {640, 360});
    EXPECT_GT(right.direction.x, 0.5f);
    EXPECT_NEAR(right.direction.y, 0.0f, 1e-4f);
    // The top edge is half the vertical field of view above forward.
    EXPECT_NEAR(glm::degrees(std::atan2(top.direction.y, top.direction.z)), camera.fieldOfView * 0.5f, 1e-2f);
}

TEST_F(CameraTest, AnUprightViewportKeepsTheFieldOfViewAcrossItsWidthWhenAsked)
{
    camera.fieldOfView = 50.0f;
    // The aspect is 540 / 1170, about 0.46. Both lambdas aim at the middle of an edge, so just one
    // angle differs from forward.
    const glm::ivec2 upright(540, 1170);
    const auto rightEdge = [&] {
        const Ray right = camera.ScreenPointToRay({540.0f, 585.0f}, upright);
        return glm::degrees(std::atan2(right.direction.x, right.direction.z));
    };
    const auto topEdge = [&] {
        const Ray top = camera.ScreenPointToRay({270.0f, 1170.0f}, upright);
        return glm::degrees(std::atan2(top.direction.y, top.direction.z));
    };
    EXPECT_NEAR(topEdge(), 25.0f, 1e-2f) << "by default the field of view is the height's";
    camera.uprightKeepsWidth = true;
    EXPECT_NEAR(rightEdge(), 25.0f, 1e-2f);
    // With 25 degrees to the side edge, the top edge has tan = tan(25) * 1170 / 540, about 1.01,
    // which is roughly 45 degrees.
    EXPECT_GT(topEdge(), 40.0f);
    // A square screen is the boundary case: width and height share one angle, so the flag changes
    // nothing.
    EXPECT_NEAR(camera.VerticalFieldOfView(1.0f), 50.0f, 1e-4f);
    EXPECT_NEAR(camera.VerticalFieldOfView(16.0f / 9.0f), 50.0f, 1e-4f) << "a sideways screen is untouched";
}

TEST_F(CameraTest, ScreenPointAndRayAgree)
{
    object.transform().SetPosition({-4.0f, 3.0f, -10.0f});
    object.transform().LookAt({2.0f, 0.0f, 5.0f});
    camera.fieldOfView = 40.0f;
    const glm::ivec2 screen(800, 450);
    for (const glm::vec3 point : {glm::vec3(0.0f), glm::vec3(3.0f, 1.0f, 6.0f), glm::vec3(-2.0f, 0.5f, 2.0f)}) {
        const glm::vec3 s = camera.WorldToScreenPoint(point, screen);
        // The depth in s.z is dropped, so the ray must pass back through the point from x and y
        // alone.
        const Ray ray = camera.ScreenPointToRay({s.x, s.y}, screen);
        const glm::vec3 toPoint = glm::normalize(point - ray.origin);
        EXPECT_GT(glm::dot(toPoint, ray.direction), 0.99999f) << point.x << " " << point.y << " " << point.z;
    }
}

TEST_F(CameraTest, ViewportRectanglesInPixels)
{
    // The rectangle is given in fractions of the screen: x is 0.5 * 1000 = 500 and the height is
    // 0.25 * 400 = 100.
    camera.rect = {0.5f, 0.0f, 0.5f, 0.25f};
    const PixelRect r = camera.pixelRect({1000, 400});
    EXPECT_EQ(r.x, 500);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 500);
    EXPECT_EQ(r.height, 100);
    // A ray through the centre of that viewport still looks along forward.
    const Ray ray = camera.ScreenPointToRay({750.0f, 50.0f}, {1000, 400});
    EXPECT_NEAR(ray.direction.z, 1.0f, 1e-4f);
    // A 1x1 screen, an empty rectangle: still one pixel, never a division by zero.
    camera.rect = {0.3f, 0.3f, 0.0f, 0.0f};
    const PixelRect tiny = camera.pixelRect({1, 1});
    EXPECT_EQ(tiny.width, 1);
    EXPECT_EQ(tiny.height, 1);
    EXPECT_TRUE(std::isfinite(camera.aspect({0, 0})));
}

TEST_F(CameraTest, OrthographicSizeIsHalfTheViewHeight)
{
    camera.orthographic = true;
    camera.orthographicSize = 20.0f;
    object.transform().SetPosition({0.0f, 100.0f, 0.0f});
    object.transform().SetEulerAngles({90.0f, 0.0f, 0.0f});   // looking straight down, +z at the top
    const glm::ivec2 screen(400, 200);
    // Half the height is 20 units and the screen is 2:1, so half the width is 40. Points at z = 20
    // and x = 40 therefore land exactly on the top and right edges.
    const glm::vec3 top = camera.WorldToScreenPoint({0.0f, 0.0f, 20.0f}, screen);
    const glm::vec3 right = camera.WorldToScreenPoint({40.0f, 0.0f, 0.0f}, screen);
    EXPECT_NEAR(top.y, 200.0f, 1e-3f);
    EXPECT_NEAR(right.x, 400.0f, 1e-3f);
    // Orthographic rays are parallel: two screen points, one direction.
    const Ray a = camera.ScreenPointToRay({10.0f, 10.0f}, screen);
    const Ray b = camera.ScreenPointToRay({390.0f, 150.0f}, screen);
    EXPECT_GT(glm::dot(a.direction, b.direction), 0.99999f);
    EXPECT_NEAR(a.direction.y, -1.0f, 1e-4f);
    camera.ResetProjection();
    EXPECT_FALSE(camera.orthographic);
}

TEST_F(CameraTest, CullingMaskPicksLayers)
{
    camera.cullingMask = (1u << 0) | (1u << 5);
    EXPECT_TRUE(camera.Sees(0));
    EXPECT_TRUE(camera.Sees(5));
    EXPECT_FALSE(camera.Sees(4));
    // Layers outside 0 to 31 have no bit in the mask. They must answer false without a shift by
    // that amount, which C++ leaves undefined.
    EXPECT_FALSE(camera.Sees(-1));
    EXPECT_FALSE(camera.Sees(32));
}

} // namespace
} // namespace eng
