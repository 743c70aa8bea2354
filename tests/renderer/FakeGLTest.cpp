// The recording OpenGL itself: later renderer tests lean on its read-backs.

#include "fakes/FakeGL.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using norvo::fakes::FakeGL;

// Each test gets its own fake with fresh state. The member order matters: the dispatch table and
// the glActiveTexture pointer are both taken from the fake, so it must be constructed first.
// glActiveTexture is looked up by name, the way a program gets entry points newer than OpenGL 1.1.
class FakeGLTest : public ::testing::Test {
protected:
    FakeGL fake;
    norvo::renderer::gl::GLDispatch gl = fake.dispatch();
    using ActiveTexture = void(GLAPIENTRY*)(GLenum);
    ActiveTexture activeTexture = reinterpret_cast<ActiveTexture>(fake.procAddress("glActiveTexture"));
};

TEST_F(FakeGLTest, EnablesReadBackThroughEveryQuery) {
    gl.Enable(GL_LIGHTING);
    GLboolean flag = GL_FALSE;
    gl.GetBooleanv(GL_LIGHTING, &flag);
    EXPECT_EQ(flag, GL_TRUE);
    EXPECT_EQ(gl.IsEnabled(GL_LIGHTING), GL_TRUE);
    gl.Disable(GL_LIGHTING);
    // Starts at a value that is neither 0 nor 1, so a query that leaves its output alone cannot
    // pass.
    GLint value = 7;
    gl.GetIntegerv(GL_LIGHTING, &value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FakeGLTest, SettersFeedTheirQueries) {
    gl.Viewport(10, 530, 100, 50);
    gl.DepthFunc(GL_LEQUAL);
    gl.ColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    gl.ClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    GLint viewport[4] = {};
    gl.GetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[1], 530);
    EXPECT_EQ(viewport[3], 50);
    GLint func = 0;
    gl.GetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(func, GL_LEQUAL);
    GLboolean mask[4] = {};
    gl.GetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[1], GL_FALSE);
    EXPECT_EQ(mask[2], GL_TRUE);
    GLfloat clear[4] = {};
    gl.GetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[2], 0.75f);
    // Queries are recorded along with setters, in call order, so adding a query above changes this
    // list. Floats are written in short form: 1.0f appears as 1.
    EXPECT_EQ(fake.mCalls, (std::vector<std::string>{
                               "glViewport(10, 530, 100, 50)", "glDepthFunc(GL_LEQUAL)",
                               "glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE)", "glClearColor(0.25, 0.5, 0.75, 1)",
                               "glGetIntegerv(GL_VIEWPORT)", "glGetIntegerv(GL_DEPTH_FUNC)", "glGetBooleanv(GL_COLOR_WRITEMASK)",
                               "glGetFloatv(GL_COLOR_CLEAR_VALUE)"}));
}

TEST_F(FakeGLTest, MatrixStacksMultiplyPushAndPop) {
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.Rotatef(90.0f, 0.0f, 0.0f, 1.0f);
    GLfloat m[16] = {};
    gl.GetFloatv(GL_PROJECTION_MATRIX, m);
    // Column-major: x goes to y.
    EXPECT_NEAR(m[0], 0.0f, 1e-6f);
    // A quarter turn about z sends x to y, so the first column is (0, 1), and y to minus x, so the
    // second column starts with -1.
    EXPECT_NEAR(m[1], 1.0f, 1e-6f);
    EXPECT_NEAR(m[4], -1.0f, 1e-6f);
    gl.PushMatrix();
    gl.Translatef(1.0f, 2.0f, 3.0f);
    gl.GetFloatv(GL_PROJECTION_MATRIX, m);
    // The translation is multiplied on the right and so passes through the rotation: (1, 2)
    // becomes (-2, 1), which lands in elements 12 and 13.
    EXPECT_NEAR(m[12], -2.0f, 1e-6f);
    EXPECT_NEAR(m[13], 1.0f, 1e-6f);
    gl.PopMatrix();
    gl.GetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_NEAR(m[12], 0.0f, 1e-6f);
    // The single push has already been undone, so this pop finds only the last matrix, which may
    // not be removed.
    gl.PopMatrix();
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_STACK_UNDERFLOW));
    GLfloat modelView[16] = {};
    // Everything above ran in projection mode; the model-view stack must still hold the identity.
    gl.GetFloatv(GL_MODELVIEW_MATRIX, modelView);
    EXPECT_FLOAT_EQ(modelView[0], 1.0f);
}

TEST_F(FakeGLTest, TextureStateIsKeptPerUnit) {
    ASSERT_NE(activeTexture, nullptr);
    GLuint names[2] = {};
    gl.GenTextures(2, names);
    gl.BindTexture(GL_TEXTURE_2D, names[0]);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    activeTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, names[1]);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);

    GLint bound = 0;
    GLint mode = 0;
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    gl.GetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(static_cast<GLuint>(bound), names[1]);
    EXPECT_EQ(mode, GL_REPLACE);
    activeTexture(GL_TEXTURE0);
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    gl.GetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(static_cast<GLuint>(bound), names[0]);
    EXPECT_EQ(mode, GL_MODULATE);
    GLint filter = 0;
    // Unit 0 has names[0] bound, whose filter was never set. The fake answers such a parameter
    // with an error, where OpenGL itself would return a default, so tests must set a parameter
    // before reading it back.
    gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_INVALID_ENUM)); // set on the other texture only
    // Filters belong to the texture object, not to the unit: binding names[1] on unit 0 brings
    // back the value set through unit 1.
    gl.BindTexture(GL_TEXTURE_2D, names[1]);
    gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
}

TEST_F(FakeGLTest, FailingQueriesRaiseOneErrorAndLeaveTheOutput) {
    // Two queries fail below but only one error is kept, so the second GetError already returns
    // GL_NO_ERROR.
    fake.mFailingQueries = {GL_MAX_TEXTURE_SIZE, GL_VENDOR};
    GLint size = 123;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    EXPECT_EQ(size, 123);
    EXPECT_EQ(gl.GetString(GL_VENDOR), nullptr);
    // The first error stays until read; reading clears it.
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint unknown = 5;
    // A name the fake does not know raises an error instead of quietly returning nothing, which
    // exposes a query it has no answer for.
    gl.GetIntegerv(0x9999, &unknown);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    fake.setLimit(GL_MAX_TEXTURE_SIZE, 2048);
    fake.mFailingQueries.clear();
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    EXPECT_EQ(size, 2048);
}

TEST_F(FakeGLTest, EntryPointsCanBeWithheld) {
    EXPECT_NE(fake.coreProcAddress("glClear"), nullptr);
    EXPECT_NE(fake.procAddress("glBindBuffer"), nullptr);
    EXPECT_NE(fake.procAddress("glBindBufferARB"), nullptr);
    EXPECT_EQ(fake.procAddress("glNoSuchThing"), nullptr);
    // Names are withheld exactly as written, from both lookups. Leaving out glBindBuffer does not
    // take glBindBufferARB with it, so a test of a complete absence has to list both.
    fake.mMissingEntryPoints = {"glClear", "glBindBuffer"};
    EXPECT_EQ(fake.coreProcAddress("glClear"), nullptr);
    EXPECT_EQ(fake.procAddress("glBindBuffer"), nullptr);
    // The opposite switch: a name the fake does not implement gets a non-null address.
    fake.mExtraEntryPoints = {"glNoSuchThing"};
    EXPECT_NE(fake.procAddress("glNoSuchThing"), nullptr);
}

} // namespace
