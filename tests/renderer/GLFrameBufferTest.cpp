// Frame buffers and render buffers on the recording OpenGL: what bind,
// attach and destruction send, what validate answers, and what happens when
// the driver lacks a piece.

#include "FakeDevice.h"
#include "LogCapture.h"
#include "core/Exception.h"
#include "renderer/RenderException.h"
#include "renderer/gl/GLFrameBuffer.h"
#include "renderer/gl/GLRenderBuffer.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLTextureData.h"
#include "renderer/gl/GLTextureRenderBuffer.h"
#include "texture/PixelFormat.h"
#include "texture/Surface.h"
#include "texture/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::renderer::FrameBuffer;
using norvo::renderer::RenderBuffer;
using norvo::renderer::Renderer;
using norvo::renderer::gl::GLFrameBuffer;
using norvo::renderer::gl::GLRenderBuffer;
using norvo::renderer::gl::GLRenderer;
using norvo::renderer::gl::GLTextureData;
using norvo::renderer::gl::GLTextureRenderBuffer;
using norvo::texture::Surface;
using norvo::texture::Texture;
using namespace norvo::texture; // BF_*
using Calls = std::vector<std::string>;

// The extension string is a list separated by spaces, and this is appended to it, so the leading
// space keeps the name apart from the one before it.
constexpr const char* kFramebufferExtension = " GL_EXT_framebuffer_object";

// Each test calls create() itself instead of getting a renderer from the fixture, because limits,
// missing entry points and the extension string have to be set on the device before the renderer
// is made. The renderer is a process-wide instance, while the device belongs to the fixture, so
// the fixture has to end the first before it lets go of the second.
class GLFrameBufferTest : public ::testing::Test {
protected:
    // The body of a destructor runs before the members are destroyed, so the renderer shuts down
    // while its device still exists.
    ~GLFrameBufferTest() override { shutdown(); }

    // A renderer on a device that offers frame-buffer objects unless told otherwise.
    GLRenderer& create(bool framebufferObjects = true) {
        // Has to happen before the renderer is created; with false the string keeps its default,
        // which lacks the extension.
        if (framebufferObjects) {
            *device->gl.mExtensions += kFramebufferExtension;
        }
        GLRenderer::create({0, 1}, {}, device->windowing, device->driver);
        // Drops what creation sent, so a later search of the recorded calls finds only what the
        // test caused.
        gl().clearCalls();
        return renderer();
    }
    // The null check matters because the destructor calls this for every test, including the one
    // that never creates a renderer.
    void shutdown() {
        if (Renderer::getInstance() != nullptr) {
            Renderer::getInstance()->shutdown();
        }
    }
    // Needs a live renderer: the instance is dereferenced unchecked. The cast holds because
    // create() makes nothing but a GLRenderer.
    GLRenderer& renderer() { return static_cast<GLRenderer&>(*Renderer::getInstance()); }
    // Looks the fake up through device on each call. A test may replace the device, and a
    // reference kept from before would dangle.
    norvo::fakes::FakeGL& gl() { return device->gl; }

    // The calls an action sends.
    template <typename Action>
    Calls callsOf(Action action) {
        // Clearing first limits the result to this action. The result is a copy, but the record
        // itself also stays until the next clear, so a test can go on searching it with called()
        // or callsStartingWith().
        gl().clearCalls();
        action();
        return gl().mCalls;
    }

    // The factory returns the base type, while the tests read GL-specific state such as pending
    // marks and object names.
    SmartPtr<GLFrameBuffer> frameBuffer(std::uint32_t width = 64, std::uint32_t height = 32) {
        SmartPtr<FrameBuffer> buffer = renderer().createFrameBuffer(width, height);
        // The typed pointer takes its reference while buffer still holds one, so the object
        // survives the change of type. This works only with a reference count shared through the
        // object itself.
        return SmartPtr<GLFrameBuffer>(static_cast<GLFrameBuffer*>(buffer.get()));
    }
    // The default size equals that of frameBuffer(), so a test that cares about where the viewport
    // comes from has to pass differing sizes.
    SmartPtr<RenderBuffer> renderBuffer(std::int32_t format = BF_RGBA, std::uint32_t width = 64,
                                        std::uint32_t height = 32) {
        return renderer().createRenderBuffer(format, width, height);
    }
    // Builds the texture in memory without touching the renderer; its OpenGL object appears later,
    // when a frame buffer sends the attachment. Every mode gets a single surface, the cube and 3D
    // ones included. Note that Surface takes the format between width and height.
    static SmartPtr<Texture> texture(std::int32_t mode, std::int32_t width = 16, std::int32_t height = 16) {
        SmartPtr<Texture> result(new Texture("target.texture"));
        result->setMode(mode);
        result->setFormat(BF_RGBA);
        result->setExtents(width, height, 1);
        result->setMipMap(false);
        result->addSurface(new Surface(width, BF_RGBA, height));
        return result;
    }

    // Held by pointer so that a test can destroy one device before it builds the next. It exists
    // before the test body runs, which leaves room to configure it ahead of create().
    std::unique_ptr<norvo::testing::FakeDevice> device = std::make_unique<norvo::testing::FakeDevice>();
};

// An attachment made while unbound is only noted, then sent by the next bind. The exact call list
// fixes the order: bind the object, attach to it, name its draw buffers, set the viewport.
TEST_F(GLFrameBufferTest, DeferredAttachmentIsSentAtBindBeforeTheDrawBufferList) {
    create();
    SmartPtr<GLFrameBuffer> target = frameBuffer();
    SmartPtr<RenderBuffer> color = renderBuffer();
    const auto colorName = static_cast<GLRenderBuffer&>(*color).getRenderBufferObject();
    const auto name = std::to_string(target->getFrameBufferObject());

    EXPECT_EQ(callsOf([&] { target->attach(0, color.get()); }), Calls{});
    // The counter numbers the changes not yet sent, and a slot's mark is the number its change
    // received. The first change gives 1 for both, a second slot would get 2, and the bind puts
    // them back to 0.
    EXPECT_EQ(target->getPendingCounter(), 1u);
    EXPECT_EQ(target->getPendingMark(0), 1u);

    EXPECT_EQ(callsOf([&] { target->bind(); }),
              (Calls{"glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, " + name + ")",
                     "glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, "
                     "GL_RENDERBUFFER_EXT, " + std::to_string(colorName) + ")",
                     "glDrawBuffers(1, GL_COLOR_ATTACHMENT0_EXT)", "glViewport(0, 0, 64, 32)"}));
    // Drawing fills the target though its buffer was attached before the bind.
    EXPECT_EQ(renderer().getViewport().mWidth, 64u);
    EXPECT_EQ(renderer().getViewport().mHeight, 32u);
    EXPECT_EQ(target->getPendingCounter(), 0u);
    EXPECT_EQ(target->getPendingMark(0), 0u);
    // The bound name is tracked on our side and shared by all frame buffers, which is how a
    // repeated bind can be recognised and skipped.
    EXPECT_EQ(GLFrameBuffer::getBoundFrameBuffer(), target->getFrameBufferObject());

    // Binding the bound frame buffer sends nothing.
    EXPECT_EQ(callsOf([&] { target->bind(); }), Calls{});
    EXPECT_EQ(target->validate(), FrameBuffer::kComplete);
    target->unbind();
}

// Follows the count of colour attachments through sparse slots, then through detaching in the
// bound and the unbound state.
TEST_F(GLFrameBufferTest, ColourAttachmentsInUseFollowTheHighestIndex) {
    create();
    SmartPtr<GLFrameBuffer> target = frameBuffer();
    SmartPtr<RenderBuffer> first = renderBuffer();
    SmartPtr<RenderBuffer> third = renderBuffer();
    target->attach(0, first.get());
    target->attach(2, third.get());
    target->bind();
    // The count is the highest index plus one: slots 0 and 2 give 3. The empty slot 1 is included,
    // so the draw-buffer list has no gap.
    EXPECT_EQ(target->getColorAttachmentsInUse(), 3u);
    EXPECT_TRUE(gl().called("glDrawBuffers(3, GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT, "
                            "GL_COLOR_ATTACHMENT2_EXT)"));

    // Detaching while bound acts at once, with the shorter draw-buffer list.
    EXPECT_EQ(callsOf([&] { target->detach(2); }),
              (Calls{"glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT2_EXT, "
                     "GL_RENDERBUFFER_EXT, 0)",
                     "glDrawBuffers(2, GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT)"}));
    // The count has become the index just detached: 2, although slot 1 was never filled. The list
    // therefore still names attachment 1, and the attach to slot 1 below sends no new
    // glDrawBuffers.
    EXPECT_EQ(target->getColorAttachmentsInUse(), 2u);
    EXPECT_EQ(target->getAttachment(2), nullptr);
    EXPECT_EQ(callsOf([&] { target->bind(); }), Calls{});
    // Attaching while bound too: drawing into it needs it in the list.
    EXPECT_EQ(callsOf([&] { target->attach(1, third.get()); }),
              (Calls{"glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT, "
                     "GL_RENDERBUFFER_EXT, " +
                         std::to_string(static_cast<GLRenderBuffer&>(*third).getRenderBufferObject()) + ")",
                     "glViewport(0, 0, 64, 32)"}));
    // Detaching index 1 brings the count to 1, which leaves slot 0 as the one in use.
    target->detach(1);
    EXPECT_EQ(target->getColorAttachmentsInUse(), 1u);

    // Detaching while unbound waits for the bind.
    target->unbind();
    EXPECT_EQ(callsOf([&] { target->detach(0); }), Calls{});
    // The count changes when the detachment is sent, not when it is asked for: it stays 1 here and
    // drops to 0 in the bind below.
    EXPECT_EQ(target->getColorAttachmentsInUse(), 1u);
    target->bind();
    EXPECT_EQ(target->getColorAttachmentsInUse(), 0u);
    target->unbind();
}

TEST_F(GLFrameBufferTest, AttachWhileBoundSetsTheViewportSetAttachmentWhileUnboundDoesNot) {
    create();
    // The frame buffer is 100x100 and the render buffer 64x32, so the width alone tells which of
    // the two the viewport came from.
    SmartPtr<GLFrameBuffer> target = frameBuffer(100, 100);
    SmartPtr<RenderBuffer> color = renderBuffer(BF_RGBA, 64, 32);

    // setAttachment() leaves the viewport at the frame buffer's own 100, whereas attach() takes
    // over the render buffer's size, even before any bind.
    target->setAttachment(0, color.get(), 0);
    EXPECT_EQ(target->getEffectiveViewport().mWidth, 100u);
    target->attach(0, color.get());
    EXPECT_EQ(target->getEffectiveViewport().mWidth, 64u);
    EXPECT_EQ(target->getEffectiveViewport().mHeight, 32u);
    // The aspect is width over height: 64 / 32 = 2.
    EXPECT_FLOAT_EQ(target->getEffectiveViewport().mAspect, 2.0f);

    target->bind();
    // An off-screen target counts its rows from its own bottom, whatever the window's height.
    const Calls calls = callsOf([&] { target->attach(0, color.get()); });
    EXPECT_EQ(calls.back(), "glViewport(0, 0, 64, 32)");
    // While the target is bound, its viewport has to reach the renderer as well, or drawing would
    // keep the previous size.
    EXPECT_EQ(renderer().getTargetViewport(), target->getEffectiveViewport());
    target->unbind();
}

// The target is never bound here and its attachment is still pending. Destruction nevertheless
// binds it, because a detachment acts on the bound frame buffer, and it returns to the window
// before deleting the name. The empty slot 0 causes no call.
TEST_F(GLFrameBufferTest, DestructionDetachesUnbindsAndDeletes) {
    create();
    SmartPtr<RenderBuffer> color = renderBuffer();
    SmartPtr<GLFrameBuffer> target = frameBuffer();
    target->attach(1, color.get());
    const auto name = std::to_string(target->getFrameBufferObject());
    EXPECT_EQ(callsOf([&] { target = nullptr; }),
              (Calls{"glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, " + name + ")",
                     "glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT1_EXT, "
                     "GL_RENDERBUFFER_EXT, 0)",
                     "glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0)", "glDeleteFramebuffersEXT(1, " + name + ")"}));
    // The fake's own table of objects confirms that the deleted name was the one generated.
    EXPECT_TRUE(gl().mFramebuffers.empty());
    EXPECT_EQ(GLFrameBuffer::getBoundFrameBuffer(), 0u);
    // The render buffer is only released: it lives on with its last reference.
    EXPECT_EQ(gl().mRenderbuffers.size(), 1u);
}

// The status query refers to whatever is bound, so validate() answers for an unbound object
// without asking OpenGL, and translates the driver's status for a bound one.
TEST_F(GLFrameBufferTest, ValidateMapsEveryStatusAndReturnsTheOtherOnes) {
    create();
    SmartPtr<GLFrameBuffer> target = frameBuffer();
    // The inner check tests the answer, the outer one that no call was needed to get it.
    EXPECT_EQ(callsOf([&] { EXPECT_EQ(target->validate(), FrameBuffer::kNotBound); }), Calls{});

    target->bind();
    // The fake judges an object without attachments as a driver does.
    EXPECT_EQ(target->validate(), FrameBuffer::kMissingAttachment);

    struct Case {
        GLenum status;
        FrameBuffer::ValidationStatus expected;
    };
    // Each known status has its own result. The last two rows stand for the rest and share
    // kOtherStatus.
    const Case cases[] = {
        {GL_FRAMEBUFFER_COMPLETE_EXT, FrameBuffer::kComplete},
        {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT, FrameBuffer::kIncompleteAttachment},
        {GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT, FrameBuffer::kMissingAttachment},
        {GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT, FrameBuffer::kIncompleteDimensions},
        {GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT, FrameBuffer::kIncompleteDrawBuffer},
        {GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT, FrameBuffer::kIncompleteFormats},
        {GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT, FrameBuffer::kIncompleteReadBuffer},
        {GL_FRAMEBUFFER_UNSUPPORTED_EXT, FrameBuffer::kUnsupported},
        // Anything else, an error's 0 included, is returned, never thrown.
        {0x8CD8, FrameBuffer::kOtherStatus},
        {0, FrameBuffer::kOtherStatus},
    };
    for (const Case& c : cases) {
        // A status set here replaces the fake's own judgement, so the same empty frame buffer can
        // report any result, kComplete included. That is why the unforced check comes before this
        // loop.
        gl().mFramebufferStatus = c.status;
        EXPECT_EQ(target->validate(), c.expected) << std::hex << c.status;
    }
    target->unbind();
}

TEST_F(GLFrameBufferTest, EachMissingEntryPointMeansNoFrameBuffers) {
    // Support is all or nothing: with a single one of these missing, render buffers and frame
    // buffers are both refused, even if the missing function belongs to the other kind.
    const char* const needed[] = {
        "glGenRenderbuffersEXT",       "glBindRenderbufferEXT",     "glRenderbufferStorageEXT",
        "glDeleteRenderbuffersEXT",    "glGenFramebuffersEXT",      "glBindFramebufferEXT",
        "glDeleteFramebuffersEXT",     "glCheckFramebufferStatusEXT", "glFramebufferTexture1DEXT",
        "glFramebufferTexture2DEXT",   "glFramebufferRenderbufferEXT",
    };
    for (const char* name : needed) {
        SCOPED_TRACE(name);
        // The renderer goes before the device it runs on, and a new one cannot be set up until the
        // old one is gone.
        shutdown();
        // One fake is current at a time: the old one goes first.
        device.reset();
        device = std::make_unique<norvo::testing::FakeDevice>();
        // Set before create(), so the renderer meets a driver that names the extension but lacks
        // this function.
        device->gl.mMissingEntryPoints.insert(name);
        create();
        for (int kind = 0; kind < 2; ++kind) {
            try {
                if (kind == 0) {
                    renderBuffer();
                } else {
                    frameBuffer();
                }
                // Reached only if nothing was thrown; without it a successful creation would pass
                // unnoticed.
                ADD_FAILURE() << "no exception for " << (kind == 0 ? "a render buffer" : "a frame buffer");
            } catch (const ::core::UnsupportedOperationException& exception) {
                EXPECT_EQ(exception.getMessage(), "GLRenderer does not support framebuffers");
            }
        }
        // The refusal comes before any object name is generated, so there is nothing to clean up.
        EXPECT_TRUE(gl().callsStartingWith("glGen").empty());
        // The default frame buffer needs none of them.
        ASSERT_NE(renderer().getDefaultFrameBuffer(), nullptr);
        // A new renderer already counts the window as bound, so this bind needs no entry point at
        // all.
        EXPECT_EQ(callsOf([&] { renderer().getDefaultFrameBuffer()->bind(); }), Calls{});
    }
}

TEST_F(GLFrameBufferTest, WithoutTheExtensionThereAreNoCustomFrameBuffers) {
    // All entry points are present this time; the missing extension name alone is enough for the
    // refusal.
    create(false);
    EXPECT_THROW(renderBuffer(), ::core::UnsupportedOperationException);
    EXPECT_THROW(frameBuffer(), ::core::UnsupportedOperationException);
    auto* window = static_cast<GLFrameBuffer*>(renderer().getDefaultFrameBuffer());
    ASSERT_NE(window, nullptr);
    // The limit is 0 without the extension, against 8 for the window in the test that has it. The
    // window still validates as complete.
    EXPECT_EQ(window->getColorAttachmentLimit(), 0u);
    EXPECT_EQ(window->validate(), FrameBuffer::kComplete);
}

TEST_F(GLFrameBufferTest, RenderBufferFormatsAndTheRejectedOne) {
    create();
    struct Case {
        std::int32_t format;
        const char* internal;
    };
    // Most formats map one to one, but BF_RGB_FP32 shares GL_RGBA32F_ARB with BF_RGBA_FP32, so it
    // is stored with an alpha channel. The 16-bit float formats keep separate RGB and RGBA
    // storage.
    const Case cases[] = {
        {BF_RGB, "GL_RGB"},
        {BF_RGBA, "GL_RGBA"},
        {BF_RGB_FP16, "GL_RGB16F_ARB"},
        {BF_RGBA_FP16, "GL_RGBA16F_ARB"},
        {BF_RGB_FP32, "GL_RGBA32F_ARB"},
        {BF_RGBA_FP32, "GL_RGBA32F_ARB"},
        {BF_DEPTH16, "GL_DEPTH_COMPONENT16"},
        {BF_DEPTH24, "GL_DEPTH_COMPONENT24"},
        {BF_DEPTH24_STENCIL8, "GL_DEPTH24_STENCIL8_EXT"},
    };
    for (const Case& c : cases) {
        SmartPtr<RenderBuffer> buffer;
        // Width and height differ, so swapped arguments would show. The list also fixes an error
        // check after generating the name and another after allocating storage, and that the
        // binding is reset to 0 at the end.
        const Calls calls = callsOf([&] { buffer = renderBuffer(c.format, 20, 10); });
        const std::string name = std::to_string(static_cast<GLRenderBuffer&>(*buffer).getRenderBufferObject());
        EXPECT_EQ(calls, (Calls{"glGenRenderbuffersEXT(1)", "glGetError()",
                                "glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, " + name + ")",
                                std::string("glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, ") + c.internal + ", 20, 10)",
                                "glGetError()", "glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0)"}))
            << formatName(c.format);
        // Dropping the last reference deletes the OpenGL object with a single call and no bind.
        EXPECT_EQ(callsOf([&] { buffer = nullptr; }), Calls{"glDeleteRenderbuffersEXT(1, " + name + ")"});
    }

    // A format without a render-buffer format: logged, refused by OpenGL,
    // and nothing left behind.
    norvo::testing::LogCapture log;
    try {
        renderBuffer(BF_LUMINANCE, 16, 8);
        ADD_FAILURE() << "BF_LUMINANCE made a render buffer";
    } catch (const norvo::renderer::RenderException& exception) {
        // The exception prints the format in hexadecimal and the log in decimal: F and 15 are the
        // same BF_LUMINANCE.
        EXPECT_EQ(exception.getMessage(), "Unable to create requested render target (format=F,width=16,height=8)");
    }
    EXPECT_TRUE(log.contains(logging::LEVEL_ERROR, "Invalid RenderBuffer format: BF_LUMINANCE (15)"));
    // The unknown format goes to OpenGL as internal format 0. The exception follows from the error
    // this raises, not from the log entry.
    EXPECT_TRUE(gl().called("glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, " + norvo::fakes::enumName(0) + ", 16, 8)"));
    // The constructor threw, so no destructor will run for the buffer: the name must already be
    // deleted and the binding reset by then.
    EXPECT_TRUE(gl().mRenderbuffers.empty());
    EXPECT_EQ(gl().mBoundRenderbuffer, 0u);
    // An OpenGL error stays set until it is read. One left over would be blamed on the next call
    // that is checked.
    EXPECT_EQ(gl().mError, static_cast<GLenum>(GL_NO_ERROR));
}

// No create() here: the device exists, but there is no renderer. The classes are constructed
// directly because the usual factory methods belong to the renderer.
TEST_F(GLFrameBufferTest, NothingIsMadeWithoutAnOpenGLRenderer) {
    struct Case {
        const char* expected;
        void (*make)();
    };
    // The lambdas capture nothing, which is what lets them convert to plain function pointers.
    const Case cases[] = {
        {"No renderer created yet. Unable to create RenderTarget", [] { GLRenderBuffer buffer(BF_RGBA, 4, 4); }},
        {"No renderer created yet. Unable to create FrameBuffer",
         [] { SmartPtr<GLFrameBuffer> buffer(new GLFrameBuffer(4, 4)); }},
    };
    for (const Case& c : cases) {
        try {
            c.make();
            ADD_FAILURE() << "made without a renderer";
        } catch (const ::core::IllegalStateException& exception) {
            EXPECT_EQ(exception.getMessage(), c.expected);
        }
    }
}

TEST_F(GLFrameBufferTest, TextureRenderBufferAttachesTheTextureUploadingItFirst) {
    create();
    SmartPtr<Texture> image = texture(Texture::kMode2D);
    // The texture is 16x16 and the frame buffer 64x32, so the width checks show that the size is
    // taken from the texture.
    SmartPtr<RenderBuffer> buffer(new GLTextureRenderBuffer(image.get()));
    EXPECT_EQ(buffer->getType().getName(), std::string("TextureRenderBuffer"));
    EXPECT_TRUE(buffer->getType().isA(RenderBuffer::sType));
    EXPECT_EQ(buffer->getWidth(), 16u);
    SmartPtr<GLFrameBuffer> target = frameBuffer();
    target->attach(0, buffer.get());
    // Attaching while unbound does not upload the texture; the data appears with the bind, which
    // needs a texture name to attach.
    EXPECT_EQ(image->getTextureData(), nullptr);

    target->bind();
    auto* data = static_cast<GLTextureData*>(image->getTextureData());
    ASSERT_NE(data, nullptr);
    // The final 0 is the mipmap level.
    EXPECT_TRUE(gl().called("glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, " +
                            std::to_string(data->getTextureObject()) + ", 0)"));
    EXPECT_EQ(target->getEffectiveViewport().mWidth, 16u);
    target->unbind();
}

// A colour slot takes 1D and 2D textures, while the depth slot refuses a 1D one. The frame buffer
// is bound first, so attach() sends at once and a refusal is thrown there instead of at a later
// bind.
TEST_F(GLFrameBufferTest, TextureKindsAFrameBufferCannotTake) {
    create();
    struct Case {
        std::int32_t mode;
        std::int32_t index;
        const char* expected; // null: attached
    };
    // The number in each message is the texture mode. Messages for depth and stencil end in an
    // exclamation mark and those for colour do not, so the text also tells which of the two cases
    // refused.
    const Case cases[] = {
        {Texture::kMode1D, 0, nullptr},
        {Texture::kModeCube, 0, "Invalid texture mode in TextureRenderBuffer (3)"},
        {Texture::kMode3D, 1, "Invalid texture mode in TextureRenderBuffer (4)"},
        {Texture::kMode2D, FrameBuffer::kDepthAttachment, nullptr},
        {Texture::kMode1D, FrameBuffer::kDepthAttachment, "Invalid texture mode in TextureRenderBuffer (1)!"},
        {Texture::kModeCube, FrameBuffer::kStencilAttachment, "Invalid texture mode in TextureRenderBuffer (3)!"},
    };
    for (const Case& c : cases) {
        // Packs mode and index into one number for the failure message: a cube texture, mode 3, at
        // index 0 reads 300, and a 3D texture, mode 4, at index 1 reads 401.
        SCOPED_TRACE(c.mode * 100 + c.index);
        // A 1D texture is one row high.
        SmartPtr<Texture> image = texture(c.mode, 16, c.mode == Texture::kMode1D ? 1 : 16);
        SmartPtr<RenderBuffer> buffer(new GLTextureRenderBuffer(image.get()));
        SmartPtr<GLFrameBuffer> target = frameBuffer();
        target->bind();
        // Removes the calls of the bind, so that those counted below come from attach() alone.
        gl().clearCalls();
        try {
            target->attach(c.index, buffer.get());
            EXPECT_EQ(c.expected, nullptr);
            EXPECT_EQ(gl().callsStartingWith(c.mode == Texture::kMode1D ? "glFramebufferTexture1DEXT"
                                                                         : "glFramebufferTexture2DEXT")
                          .size(),
                      1u);
        } catch (const ::core::IllegalArgumentException& exception) {
            // Has to stop the test on a null, since the next line compares a string with this
            // pointer.
            ASSERT_NE(c.expected, nullptr) << exception.getMessage();
            EXPECT_EQ(exception.getMessage(), c.expected);
            // A refused texture must not leave a half-made attachment: the prefix covers texture
            // and render buffer calls alike.
            EXPECT_TRUE(gl().callsStartingWith("glFramebuffer").empty());
        }
        target->unbind();
    }
}

TEST_F(GLFrameBufferTest, AttachmentIndicesAreCheckedAgainstSlotsAndTheDriverLimit) {
    // Set before create(), so that the renderer meets the lowered limit.
    device->gl.setLimit(GL_MAX_COLOR_ATTACHMENTS_EXT, 4);
    create();
    SmartPtr<GLFrameBuffer> target = frameBuffer();
    SmartPtr<RenderBuffer> color = renderBuffer();
    // With a limit of 4 the valid colour indices are 0 to 3. So 4 is the first one too high, and 7
    // is refused although a slot for it exists, as the next test shows. Detaching applies the same
    // check.
    for (std::int32_t index : {-1, 4, 7, 10, 1000}) {
        EXPECT_THROW(target->attach(index, color.get()), ::core::IllegalArgumentException) << index;
        EXPECT_THROW(target->detach(index), ::core::IllegalArgumentException) << index;
    }
    // The check comes before any bookkeeping: a refused index leaves nothing pending for the next
    // bind.
    EXPECT_EQ(target->getPendingCounter(), 0u);
    target->attach(3, color.get());
    // The temporary pointer is gone after this statement, yet the format is read from the
    // attachment below, so the frame buffer must hold a reference of its own.
    target->attach(FrameBuffer::kDepthAttachment, renderBuffer(BF_DEPTH24, 64, 32).get());
    EXPECT_EQ(target->getPendingCounter(), 2u);
    EXPECT_EQ(target->getPendingMark(3), 1u);
    // Marks follow the order of the calls across colour and depth slots: 1 for the colour buffer,
    // 2 for the depth buffer.
    EXPECT_EQ(target->getPendingMark(FrameBuffer::kDepthAttachment), 2u);
    EXPECT_EQ(target->getAttachment(FrameBuffer::kDepthAttachment)->getFormat(), BF_DEPTH24);
}

TEST_F(GLFrameBufferTest, ADriverWithMoreAttachmentsThanSlotsStaysInsideTheSlots) {
    device->gl.setLimit(GL_MAX_COLOR_ATTACHMENTS_EXT, 16);
    create();
    SmartPtr<GLFrameBuffer> target = frameBuffer();
    // The driver's limit is reported unchanged, although there are only eight colour slots. Loops
    // over the slots therefore cannot use it as their bound.
    EXPECT_EQ(target->getColorAttachmentLimit(), 16u);
    SmartPtr<RenderBuffer> color = renderBuffer();
    // Index 7 is the last colour slot, next to the point where a walk up to 16 would leave the
    // colour slots.
    target->attach(7, color.get());
    SmartPtr<RenderBuffer> depth = renderBuffer(BF_DEPTH16);
    target->attach(FrameBuffer::kDepthAttachment, depth.get());
    target->bind();
    EXPECT_TRUE(gl().called("glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, "
                            "GL_RENDERBUFFER_EXT, " +
                            std::to_string(static_cast<GLRenderBuffer&>(*depth).getRenderBufferObject()) + ")"));
    // Highest index 7 plus one gives 8 draw buffers; the depth attachment is not counted.
    EXPECT_EQ(gl().callsStartingWith("glDrawBuffers(8, ").size(), 1u);
    // Destruction walks the eight colour slots only; depth goes with the base.
    callsOf([&] { target = nullptr; });
    // Reads the calls recorded during the destruction above: one detachment, for slot 7, and none
    // for depth.
    EXPECT_EQ(gl().callsStartingWith("glFramebufferRenderbufferEXT").size(), 1u);
    EXPECT_TRUE(gl().called("glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT7_EXT, "
                            "GL_RENDERBUFFER_EXT, 0)"));
}

// The window is a frame buffer object with name 0 that cannot take attachments. It alone follows a
// resize; a custom frame buffer keeps the size it was created with.
TEST_F(GLFrameBufferTest, TheDefaultFrameBufferIsTheWindow) {
    create();
    auto* window = static_cast<GLFrameBuffer*>(renderer().getDefaultFrameBuffer());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getType().getName(), std::string("GLFrameBuffer"));
    EXPECT_TRUE(window->isDefault());
    EXPECT_EQ(window->getFrameBufferObject(), 0u);
    EXPECT_EQ(window->getColorAttachmentLimit(), 8u);
    EXPECT_EQ(window->getSize().mWidth, 800u);
    EXPECT_EQ(window->getSize().mHeight, 600u);
    // Bound from the start, without any call having been sent for it.
    EXPECT_TRUE(window->isBound());
    EXPECT_EQ(callsOf([&] { window->bind(); }), Calls{});
    // The refusal depends on this being the window, so it comes whatever is passed, a null
    // included.
    EXPECT_THROW(window->attach(0, nullptr), ::core::UnsupportedOperationException);

    norvo::testing::LogCapture log;
    window->resize(1024, 768);
    EXPECT_EQ(log.at(logging::LEVEL_INFO), std::vector<std::string>{"Default FrameBuffer resized to 1024x768"});
    EXPECT_EQ(window->getEffectiveViewport().mWidth, 1024u);
    EXPECT_EQ(window->getEffectiveViewport().mHeight, 768u);

    SmartPtr<GLFrameBuffer> target = frameBuffer(64, 32);
    log.clear();
    // A custom frame buffer answers a resize with a warning and changes nothing, since its
    // attachments have fixed storage.
    EXPECT_EQ(callsOf([&] { target->resize(128, 128); }), Calls{});
    EXPECT_EQ(log.at(logging::LEVEL_WARNING),
              std::vector<std::string>{"Custom FrameBuffer does not support automatic resizing"});
    EXPECT_EQ(target->getSize().mWidth, 64u);

    // The window is bound again after a custom frame buffer, and drawing
    // takes the window's size again.
    window->resize(800, 600);
    target->bind();
    // Leaving the 64x32 target, the window has to send its viewport again, or drawing would stay
    // confined to the smaller area.
    EXPECT_EQ(callsOf([&] { window->bind(); }),
              (Calls{"glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0)", "glViewport(0, 0, 800, 600)"}));
    EXPECT_EQ(renderer().getViewport().mWidth, 800u);
}

// Smart pointers may keep buffers alive past shutdown(). By then there is no context to delete
// them in, so their destructors must send nothing.
TEST_F(GLFrameBufferTest, BuffersOutlivingTheirRendererLeaveOpenGLAlone) {
    create();
    SmartPtr<RenderBuffer> color = renderBuffer();
    SmartPtr<GLFrameBuffer> target = frameBuffer();
    target->attach(0, color.get());
    target->bind();
    shutdown();
    gl().clearCalls();
    // Binding is refused with an exception, in contrast to destruction, which has to pass
    // silently.
    EXPECT_THROW(target->bind(), ::core::IllegalStateException);
    target = nullptr;
    color = nullptr;
    EXPECT_EQ(gl().mCalls, Calls{});
    EXPECT_EQ(GLFrameBuffer::getBoundFrameBuffer(), 0u);
}

TEST_F(GLFrameBufferTest, ANewRendererStartsOnTheWindowAndDisownsOldFrameBuffers) {
    create();
    SmartPtr<RenderBuffer> color = renderBuffer();
    SmartPtr<GLFrameBuffer> old = frameBuffer();
    old->attach(0, color.get());
    old->bind();
    // Makes sure a custom frame buffer really is bound, otherwise the 0 expected after the restart
    // would prove nothing.
    ASSERT_NE(GLFrameBuffer::getBoundFrameBuffer(), 0u);
    shutdown();

    create();
    // The new context draws to its window; the old object died with its context.
    EXPECT_EQ(GLFrameBuffer::getBoundFrameBuffer(), 0u);
    EXPECT_EQ(callsOf([&] { renderer().getDefaultFrameBuffer()->bind(); }), Calls{});
    // A renderer exists again, so checking for one is not enough: the buffer has to know that it
    // belongs to the earlier one. Object names can recur in a new context, and deleting an old
    // name there could destroy an unrelated object.
    EXPECT_THROW(old->bind(), ::core::IllegalStateException);
    EXPECT_EQ(callsOf([&] {
                  old = nullptr;
                  color = nullptr;
              }),
              Calls{});
}

} // namespace

namespace {

// Edges of the viewport and of deferred attachments.
TEST_F(GLFrameBufferTest, TheColourAttachmentDecidesTheViewportAndADeferredStencilIsSentAtBind) {
    create();
    SmartPtr<GLFrameBuffer> target = frameBuffer(64, 32);
    // Colour is 40x20 and depth 64x64, so the two give different widths and aspects.
    SmartPtr<RenderBuffer> color = renderBuffer(BF_RGBA, 40, 20);
    SmartPtr<RenderBuffer> depth = renderBuffer(BF_DEPTH24, 64, 64);
    SmartPtr<RenderBuffer> stencil = renderBuffer(BF_DEPTH24_STENCIL8, 40, 20);
    // Depth first: it is the viewport only while there is no colour.
    target->attach(FrameBuffer::kDepthAttachment, depth.get());
    EXPECT_EQ(target->getEffectiveViewport().mWidth, 64u);
    // The colour buffer takes the viewport over from the depth buffer although it is attached
    // later; the stencil buffer after it leaves the size alone.
    target->attach(0, color.get());
    target->attach(FrameBuffer::kStencilAttachment, stencil.get());
    EXPECT_EQ(target->getEffectiveViewport().mWidth, 40u);
    EXPECT_EQ(target->getEffectiveViewport().mHeight, 20u);
    EXPECT_FLOAT_EQ(target->getEffectiveViewport().mAspect, 2.0f);

    const Calls calls = callsOf([&] { target->bind(); });
    const auto stencilName = static_cast<GLRenderBuffer&>(*stencil).getRenderBufferObject();
    // Searches the list instead of comparing it whole, since the order among the three attachments
    // does not matter here.
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, "
                        "GL_RENDERBUFFER_EXT, " + std::to_string(stencilName) + ")"),
              calls.end());
    // The viewport is sent after all the attachments, with the colour buffer's size.
    EXPECT_EQ(calls.back(), "glViewport(0, 0, 40, 20)");
    target->unbind();
}

TEST_F(GLFrameBufferTest, ResizingTheWindowGivesItsNewAspect) {
    create();
    auto* window = static_cast<GLFrameBuffer*>(renderer().getDefaultFrameBuffer());
    ASSERT_NE(window, nullptr);
    window->resize(1000, 400);
    // 1000 / 400 = 2.5, for the size and the viewport alike.
    EXPECT_FLOAT_EQ(window->getSize().mAspect, 2.5f);
    EXPECT_FLOAT_EQ(window->getEffectiveViewport().mAspect, 2.5f);
    window->resize(300, 0);
    // A window can have height 0, for instance when minimised. The aspect is then defined as 0,
    // where the plain division 300 / 0 would give infinity.
    EXPECT_FLOAT_EQ(window->getSize().mAspect, 0.0f);
}

} // namespace
