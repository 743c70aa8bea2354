// The interactive viewer's camera and controls: framing distances, how
// drags, wheel steps and keys move it, and the placement the engine's
// cameras need (looking along +z, x mirrored, level horizon).

#include "viewer/OrbitCamera.h"
#include "viewer/WindowView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using norvo::os::PointerButton;
using norvo::os::WindowEvent;
using norvo::os::WindowEventType;
using norvo::viewer::OrbitCamera;
using norvo::viewer::ViewCommand;
using norvo::viewer::ViewControls;

constexpr float kPi = 3.14159265358979f;

// The vertical field of view is given in degrees, and the horizontal half angle follows as
// atan(tan(vertical half) * aspect). The smaller of the two sets the distance: 90 degrees at
// aspect 0.5 gives atan(1 * 0.5), about 26.6 degrees, so the width decides.
TEST(OrbitCameraTest, FramingFitsTheSphereInTheNarrowerFieldOfView) {
    struct Case {
        float fieldOfView, aspect, radius;
        float halfAngle; // the one that decides
    };
    const Case cases[] = {
        {90.0f, 2.0f, 1.0f, 45.0f * kPi / 180.0f},                               // wide: vertical decides
        {90.0f, 0.5f, 2.0f, std::atan(0.5f)},                                    // tall: horizontal decides
        {30.0f, 1.0f, 10.0f, 15.0f * kPi / 180.0f},
    };
    for (const Case& c : cases) {
        OrbitCamera orbit;
        orbit.frame({1.0f, 2.0f, 3.0f}, c.radius, c.fieldOfView, c.aspect);
        // The sine and not the tangent, because the edge of the view touches the sphere where
        // sin(half angle) = radius / distance. The factor 1.05 leaves a margin: radius 1 at 45
        // degrees gives 1.414 * 1.05, about 1.485.
        EXPECT_FLOAT_EQ(orbit.getDistance(), c.radius / std::sin(c.halfAngle) * 1.05f) << c.fieldOfView << " " << c.aspect;
        EXPECT_FLOAT_EQ(orbit.getYaw(), 0.0f);
        EXPECT_FLOAT_EQ(orbit.getPitch(), 0.35f);
        // The whole sphere lies between the planes.
        EXPECT_LT(orbit.getNear(), orbit.getDistance() - c.radius);
        EXPECT_GT(orbit.getFar(), orbit.getDistance() + c.radius);
    }
}

// The calls build on one another, so their order matters: each expectation starts from the angles
// and the distance that the calls before it left behind.
TEST(OrbitCameraTest, DragsTurnWheelStepsZoomAndResetReturnsToTheFramedView) {
    OrbitCamera orbit;
    orbit.frame({0.0f, 0.0f, 0.0f}, 1.0f, 90.0f, 1.0f);
    const float framed = orbit.getDistance();
    // A pixel is worth 0.01 radians. A positive x lowers the yaw and a negative y lowers the
    // pitch, so this drag gives -1.0 and 0.15.
    orbit.drag(100.0f, -20.0f);
    EXPECT_FLOAT_EQ(orbit.getYaw(), -1.0f);
    EXPECT_FLOAT_EQ(orbit.getPitch(), 0.35f - 0.2f);
    // 1000 pixels would add 10 radians; the pitch is held at the limit instead, and the larger
    // drag back ends at the same limit below the horizon.
    orbit.drag(0.0f, 1000.0f);
    EXPECT_FLOAT_EQ(orbit.getPitch(), OrbitCamera::kMaxPitch);
    orbit.drag(0.0f, -5000.0f);
    EXPECT_FLOAT_EQ(orbit.getPitch(), -OrbitCamera::kMaxPitch);
    // A step in multiplies the distance by 0.85 and a step out divides by it, so two in and one
    // out leave a single factor. The drags before have not changed the distance.
    orbit.zoom(2.0f);
    EXPECT_FLOAT_EQ(orbit.getDistance(), framed * 0.85f * 0.85f);
    orbit.zoom(-1.0f);
    EXPECT_FLOAT_EQ(orbit.getDistance(), framed * 0.85f);
    // However far in, the camera stays off the centre.
    orbit.zoom(1000.0f);
    EXPECT_FLOAT_EQ(orbit.getDistance(), 0.01f);
    // The framed distance has to be kept apart from the current one, which the zoom above has just
    // pushed down to its floor of 0.01.
    orbit.reset();
    EXPECT_FLOAT_EQ(orbit.getDistance(), framed);
    EXPECT_FLOAT_EQ(orbit.getYaw(), 0.0f);
    EXPECT_FLOAT_EQ(orbit.getPitch(), 0.35f);
}

TEST(OrbitCameraTest, ThePlacementLooksAtTheCentreAlongPlusZWithXMirrored) {
    OrbitCamera orbit;
    orbit.frame({1.0f, 2.0f, 3.0f}, 1.0f, 90.0f, 1.0f);
    // turn() adds radians directly, so -0.35 cancels the pitch that frame() sets and leaves both
    // angles at zero.
    orbit.turn(0.0f, -0.35f); // level, from +z
    const norvo::renderer::Transform front = orbit.getPlacement();
    const float d = orbit.getDistance();
    // At the eye, in front of the centre along +z ...
    EXPECT_FLOAT_EQ(front.mMatrix[3][0], 1.0f);
    EXPECT_FLOAT_EQ(front.mMatrix[3][1], 2.0f);
    EXPECT_FLOAT_EQ(front.mMatrix[3][2], 3.0f + d);
    // ... its +z towards the centre, its x to the left of the picture, y up.
    const float expected[3][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    // The rows of the matrix are the camera's axes. With both x and z negated this is a half turn
    // about y, with determinant +1, and not a reflection.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(front.mMatrix[r][c], expected[r][c], 1e-6f) << r << "," << c;
        }
        EXPECT_FLOAT_EQ(front.mMatrix[r][3], 0.0f);
    }
    EXPECT_FLOAT_EQ(front.mMatrix[3][3], 1.0f);

    // Turned a quarter to the left and tipped down: the eye is at +x and
    // above, z still points at the centre, x stays level.
    orbit.turn(kPi / 2.0f, 0.5f);
    // The yaw is now a quarter turn and the pitch 0.5. The eye is expected at the old distance d,
    // so turning must not change it: d is about 1.485, which puts the eye near (2.303, 2.712, 3).
    const norvo::renderer::Transform side = orbit.getPlacement();
    const auto eye = orbit.getEye();
    EXPECT_NEAR(eye[0], 1.0f + d * std::cos(0.5f), 1e-5f);
    EXPECT_NEAR(eye[1], 2.0f + d * std::sin(0.5f), 1e-5f);
    EXPECT_NEAR(eye[2], 3.0f, 1e-5f);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(side.mMatrix[3][c], eye[c], 1e-6f);
        // Dividing by d makes the vector from the eye to the centre a unit vector, as the z row
        // must be.
        EXPECT_NEAR(side.mMatrix[2][c], (orbit.getCentre()[c] - eye[c]) / d, 1e-5f) << c;
    }
    // The x axis has no vertical part, so the tipped camera does not roll.
    EXPECT_FLOAT_EQ(side.mMatrix[0][1], 0.0f);
}

TEST(OrbitCameraTest, LookingFromACameraTakesItsDistanceAndAngles) {
    OrbitCamera orbit;
    orbit.frame({0.0f, 0.0f, 0.0f}, 1.0f, 60.0f, 1.0f);
    OrbitCamera placed = orbit;
    placed.turn(0.7f, 0.3f);
    placed.zoom(3.0f);
    orbit.lookFrom(placed.getPlacement());
    EXPECT_NEAR(orbit.getYaw(), placed.getYaw(), 1e-5f);
    EXPECT_NEAR(orbit.getPitch(), placed.getPitch(), 1e-5f);
    EXPECT_NEAR(orbit.getDistance(), placed.getDistance(), 1e-5f);
    // A camera at the centre has no direction to take: nothing changes.
    const float before = orbit.getDistance();
    // A default Transform sits at the origin, which is also the centre framed above, so the vector
    // between them has no length.
    orbit.lookFrom(norvo::renderer::Transform{});
    EXPECT_FLOAT_EQ(orbit.getDistance(), before);
}

// The default button is also set on move events. In the right button case the moves therefore say
// Left, and the controls must go by the button that was pressed.
WindowEvent pointer(WindowEventType type, int x, int y, PointerButton button = PointerButton::Left) {
    WindowEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    event.button = button;
    return event;
}

WindowEvent key(std::uint32_t code) {
    WindowEvent event;
    event.type = WindowEventType::Key;
    event.key = code;
    return event;
}

TEST(ViewControlsTest, EventsBecomeCommands) {
    struct Case {
        const char* what;
        std::vector<WindowEvent> events;
        std::vector<ViewCommand> expected;
    };
    // The steps go through with their sign, so -2 becomes a zoom of -2, which moves the camera
    // out.
    WindowEvent wheel;
    wheel.type = WindowEventType::Wheel;
    wheel.wheelSteps = -2;
    WindowEvent resize;
    resize.type = WindowEventType::Resize;
    resize.x = 640;
    resize.y = 200;
    // Each turn is the difference from the previous pointer position: 15 - 10 and 12 - 10 give (5,
    // 2), the repeated position gives no command, and 5 - 15 and 20 - 12 give (-10, 8). After the
    // release, moves no longer count.
    const Case cases[] = {
        {"a left drag turns by the pixels moved",
         {pointer(WindowEventType::PointerDown, 10, 10), pointer(WindowEventType::PointerMove, 15, 12),
          pointer(WindowEventType::PointerMove, 15, 12), pointer(WindowEventType::PointerMove, 5, 20),
          pointer(WindowEventType::PointerUp, 5, 20), pointer(WindowEventType::PointerMove, 50, 50)},
         {{ViewCommand::Turn, 5, 2}, {ViewCommand::Turn, -10, 8}}},
        {"moving without a button, or with the right one, does nothing",
         {pointer(WindowEventType::PointerMove, 1, 1), pointer(WindowEventType::PointerDown, 1, 1, PointerButton::Right),
          pointer(WindowEventType::PointerMove, 9, 9)},
         {}},
        {"wheel and zoom keys", {wheel, key('+'), key('='), key(norvo::os::kKeyPageUp), key('-'), key(norvo::os::kKeyPageDown)},
         {{ViewCommand::Zoom, -2}, {ViewCommand::Zoom, 1}, {ViewCommand::Zoom, 1}, {ViewCommand::Zoom, 1},
          {ViewCommand::Zoom, -1}, {ViewCommand::Zoom, -1}}},
        {"arrows turn by fixed steps",
         {key(norvo::os::kKeyLeft), key(norvo::os::kKeyRight), key(norvo::os::kKeyUp), key(norvo::os::kKeyDown)},
         {{ViewCommand::Turn, -20, 0}, {ViewCommand::Turn, 20, 0}, {ViewCommand::Turn, 0, -20}, {ViewCommand::Turn, 0, 20}}},
        {"frame, reset, wireframe, lights, other keys ignored",
         {key('f'), key('r'), key(norvo::os::kKeyHome), key('w'), key('l'), key('z')},
         {{ViewCommand::Frame}, {ViewCommand::Reset}, {ViewCommand::Reset}, {ViewCommand::ToggleWireframe},
          {ViewCommand::ToggleLights}}},
        {"escape, q and closing quit; a resize carries the size",
         {key(norvo::os::kKeyEscape), key('q'), WindowEvent{WindowEventType::Close}, resize},
         {{ViewCommand::Quit}, {ViewCommand::Quit}, {ViewCommand::Quit}, {ViewCommand::Resize, 640, 200}}},
    };
    // Fresh controls for each case, so that a button still held at the end of one case cannot
    // affect the next.
    for (const Case& c : cases) {
        ViewControls controls;
        std::vector<ViewCommand> commands;
        for (const WindowEvent& event : c.events) {
            controls.translate(event, commands);
        }
        // A fatal check, because the loop below uses the same index for both lists.
        ASSERT_EQ(commands.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            EXPECT_EQ(commands[i].mKind, c.expected[i].mKind) << c.what << " #" << i;
            EXPECT_FLOAT_EQ(commands[i].mX, c.expected[i].mX) << c.what << " #" << i;
            EXPECT_FLOAT_EQ(commands[i].mY, c.expected[i].mY) << c.what << " #" << i;
        }
    }
}

TEST(ViewControlsTest, TheCaptionShowsTheFrameTimeAndTriangles) {
    // 3.25 is exact in binary, so it is a tie and rounds to the even digit, 3.2; 16.66 below
    // rounds up to 16.7. A single triangle takes the singular, and large counts get a comma every
    // three digits.
    EXPECT_EQ(norvo::viewer::windowCaption("cube.norvo", 3.25, 12), "norvo-view: cube.norvo - 3.2 ms - 12 triangles");
    EXPECT_EQ(norvo::viewer::windowCaption("a", 0.0, 1), "norvo-view: a - 0.0 ms - 1 triangle");
    EXPECT_EQ(norvo::viewer::windowCaption("a", 16.66, 1234567), "norvo-view: a - 16.7 ms - 1,234,567 triangles");
}

} // namespace
