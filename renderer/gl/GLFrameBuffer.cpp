/*
 * Drives OpenGL frame-buffer objects, and the window's buffer through the same class, with
 * sBoundFrameBuffer as the shared record of what is bound. Attachment changes on a bound target
 * reach OpenGL at once; on an unbound one they are stored with a pending mark and sent by the next
 * bind. attachNow maintains the count of colour attachments that sendDrawBuffers relies on, so
 * attaching comes before sending. The effective viewport is worked out from the attachments and
 * passed to the renderer while the target is bound. Code that binds through OpenGL directly must
 * restore the binding or update sBoundFrameBuffer, or bind may skip a call it needs.
 */
#include "renderer/gl/GLFrameBuffer.h"

#include "core/Exception.h"
#include "core/Logger.h"
#include "renderer/gl/GLExtensions.h"
#include "renderer/gl/GLFeature.h"
#include "renderer/gl/GLRenderBuffer.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLTextureRenderBuffer.h"
#include "texture/Texture.h"

#include <algorithm>

namespace norvo::renderer::gl {

NORVO_DEFINE_TYPE(GLFrameBuffer, "GLFrameBuffer", &FrameBuffer::sType)

GLuint GLFrameBuffer::sBoundFrameBuffer = 0;

namespace {

struct StatusRow {
    GLenum status;
    FrameBuffer::ValidationStatus result;
};

// Maps OpenGL's status codes to the portable results. validate searches it in order and reports a
// code without a row as kOtherStatus.
constexpr StatusRow kStatuses[] = {
    {GL_FRAMEBUFFER_COMPLETE_EXT, FrameBuffer::kComplete},
    {GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT, FrameBuffer::kIncompleteAttachment},
    {GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT, FrameBuffer::kMissingAttachment},
    {GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT, FrameBuffer::kIncompleteDimensions},
    {GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT, FrameBuffer::kIncompleteFormats},
    {GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT, FrameBuffer::kIncompleteDrawBuffer},
    {GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT, FrameBuffer::kIncompleteReadBuffer},
    {GL_FRAMEBUFFER_UNSUPPORTED_EXT, FrameBuffer::kUnsupported},
};

// Entry i names colour attachment i. sendDrawBuffers passes a count and the start of this list, so
// a count of 2 enables attachments 0 and 1.
constexpr GLenum kDrawBufferList[FrameBuffer::kColorAttachments] = {
    GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT, GL_COLOR_ATTACHMENT2_EXT, GL_COLOR_ATTACHMENT3_EXT,
    GL_COLOR_ATTACHMENT4_EXT, GL_COLOR_ATTACHMENT5_EXT, GL_COLOR_ATTACHMENT6_EXT, GL_COLOR_ATTACHMENT7_EXT,
};

// Any index other than depth or stencil is taken as a colour slot, so callers must have checked
// it. The colour constants are consecutive: index 2 gives GL_COLOR_ATTACHMENT2_EXT.
GLenum attachmentPoint(std::int32_t index) {
    if (index == FrameBuffer::kDepthAttachment) {
        return GL_DEPTH_ATTACHMENT_EXT;
    }
    if (index == FrameBuffer::kStencilAttachment) {
        return GL_STENCIL_ATTACHMENT_EXT;
    }
    return GL_COLOR_ATTACHMENT0_EXT + static_cast<GLenum>(index);
}

} // namespace

::core::SmartPtr<GLFrameBuffer> GLFrameBuffer::createDefault(std::uint32_t width, std::uint32_t height,
                                                             bool rotated) {
    return ::core::SmartPtr<GLFrameBuffer>(new GLFrameBuffer(DefaultTag{}, width, height, rotated));
}

GLFrameBuffer::GLFrameBuffer(DefaultTag, std::uint32_t width, std::uint32_t height, bool rotated)
    : FrameBuffer(width, height), mRenderer(requireGLRenderer("FrameBuffer")) {
    setUp();
    mDefault = true;
    mSize.mRotated = rotated;
    // A new main context draws to its window: whatever an earlier renderer
    // bound died with that renderer's context.
    sBoundFrameBuffer = 0;
    bind();
}

GLFrameBuffer::GLFrameBuffer(std::uint32_t width, std::uint32_t height)
    : FrameBuffer(width, height), mRenderer(requireGLRenderer("FrameBuffer")) {
    // Must run first: it fills mExtensions, which the feature test and entries() below
    // dereference.
    setUp();
    mDrawBuffers = mExtensions->isSupported(kFeatureDrawBuffers);
    requireFramebufferObjects(*mExtensions);
    const FramebufferObjectEntries& fbo = entries();
    fbo.GenFramebuffersEXT(1, &mFrameBufferObject);
    // Binding the name once makes it an object; then what was bound before
    // is bound again: making a target never moves drawing elsewhere.
    const GLuint previous = sBoundFrameBuffer;
    try {
        fbo.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, mFrameBufferObject);
        fbo.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, previous);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the earlier
        // binding is restored and the name deleted here before the exception goes on.
        fbo.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, previous);
        fbo.DeleteFramebuffersEXT(1, &mFrameBufferObject);
        mFrameBufferObject = 0;
        throw;
    }
}

void GLFrameBuffer::setUp() {
    GLRenderer& renderer = mRenderer.renderer();
    mExtensions = &renderer.getExtensions();
    // A mark of 0 means that nothing is waiting for that slot.
    mPendingMarks.fill(0);
    if (mExtensions->isSupported(kFeatureFramebufferObject)) {
        GLint limit = 0;
        renderer.gl().GetIntegerv(GL_MAX_COLOR_ATTACHMENTS_EXT, &limit);
        // A limit of 0 would leave no colour slots, and checkAttachmentIndex would then refuse
        // every colour index; failing here names the cause.
        if (limit <= 0) {
            throw ::core::IllegalStateException(
                "Renderer supports custom framebuffers but maximum color attachment count is 0!");
        }
        mColorAttachmentLimit = static_cast<std::uint32_t>(limit);
    }
}

GLFrameBuffer::~GLFrameBuffer() {
    if (mDefault || mFrameBufferObject == 0) {
        return;
    }
    if (!mRenderer.isAlive()) {
        // The object died with its renderer's context.
        if (sBoundFrameBuffer == mFrameBufferObject) {
            sBoundFrameBuffer = 0;
        }
        return;
    }
    // The attachments are detached while this object is bound; then what was
    // bound before is bound again, unless it is this one (drawing then goes
    // to the window, as deleting a bound object does in OpenGL).
    const bool wasBound = isBound();
    const GLuint previous = wasBound ? 0 : sBoundFrameBuffer;
    try {
        if (!wasBound) {
            entries().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, mFrameBufferObject);
            sBoundFrameBuffer = mFrameBufferObject;
        }
        for (std::uint32_t i = 0; i < colorSlots(); ++i) {
            if (mAttachments[i] != nullptr) {
                // Detached in OpenGL without a new draw-buffer list: the object goes.
                attachNow(static_cast<std::int32_t>(i), nullptr);
                mAttachments[i] = nullptr;
            }
        }
        // The binding moves away before the delete, so sBoundFrameBuffer never holds a name that
        // has been deleted.
        entries().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, previous);
        sBoundFrameBuffer = previous;
        entries().DeleteFramebuffersEXT(1, &mFrameBufferObject);
    } catch (const ::core::Exception& exception) {
        // An exception leaving a destructor would end the program, so it is logged. The second
        // attempt to bind the previous object tries to bring OpenGL and sBoundFrameBuffer back
        // into agreement.
        logging::engineLog().error(exception, "Unable to destroy FrameBuffer %u", mFrameBufferObject);
        try {
            entries().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, previous);
            sBoundFrameBuffer = previous;
        } catch (const ::core::Exception&) {
            // Already reported above.
        }
    }
    if (wasBound) {
        // Drawing went back to the window: it takes the window's size again.
        if (FrameBuffer* window = mRenderer.renderer().getDefaultFrameBuffer()) {
            if (auto* defaultBuffer = dynamic_cast<GLFrameBuffer*>(window)) {
                defaultBuffer->updateEffectiveViewport();
            }
        }
    }
    mFrameBufferObject = 0;
}

const FramebufferObjectEntries& GLFrameBuffer::entries() const {
    return mExtensions->entries().mFramebufferObjects;
}

const GLDispatch& GLFrameBuffer::gl() const {
    return mRenderer.renderer().gl();
}

// Keeps calls from reaching a context that is gone. The destructor tests isAlive itself, because
// there a dead renderer is an ordinary case and not an error.
void GLFrameBuffer::requireDevice() const {
    if (!mRenderer.isAlive()) {
        throw ::core::IllegalStateException("The renderer of this FrameBuffer no longer exists");
    }
}

// The driver may offer fewer or more attachments than the class has slots for. A limit of 4 gives
// 4 slots; one above kColorAttachments is cut to it, which keeps the loops inside mAttachments and
// kDrawBufferList.
std::uint32_t GLFrameBuffer::colorSlots() const {
    return std::min<std::uint32_t>(mColorAttachmentLimit, kColorAttachments);
}

// Returns 0 both for a slot with nothing pending and for an invalid index.
std::uint32_t GLFrameBuffer::getPendingMark(std::int32_t index) const {
    return isValidIndex(index) ? mPendingMarks[static_cast<std::size_t>(index)] : 0;
}

// Makes this the drawing target and catches up on what changed while it was not bound. The order
// is binding, attachments, draw buffers, viewport: the attachment calls act on whichever object is
// bound, and the later steps depend on the attachments.
void GLFrameBuffer::bind() {
    requireDevice();
    bool newlyBound = false;
    if (sBoundFrameBuffer != mFrameBufferObject) {
        // Without frame-buffer objects nothing but the window was ever bound.
        if (entries().BindFramebufferEXT != nullptr) {
            entries().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, mFrameBufferObject);
        }
        sBoundFrameBuffer = mFrameBufferObject;
        newlyBound = true;
    }
    if (mDefault) {
        // Back to the window: drawing takes its size again.
        if (newlyBound) {
            updateEffectiveViewport();
        }
        return;
    }
    // Saved now because the counter is back at 0 by the time the viewport decision is made.
    const bool attachmentsChanged = mPendingCounter != 0;
    // Deferred attachments first: the draw-buffer list below counts them.
    if (mPendingCounter != 0) {
        for (std::uint32_t i = 0; i < colorSlots(); ++i) {
            if (mPendingMarks[i] != 0) {
                attachNow(static_cast<std::int32_t>(i), mAttachments[i].get());
                // Cleared only after the attachment succeeded. If attachNow throws, this mark and
                // the counter stay set, and the next bind tries the slot again.
                mPendingMarks[i] = 0;
            }
        }
        for (std::int32_t i : {kDepthAttachment, kStencilAttachment}) {
            const auto slot = static_cast<std::size_t>(i);
            if (mPendingMarks[slot] != 0) {
                attachNow(i, mAttachments[slot].get());
                mPendingMarks[slot] = 0;
            }
        }
        mPendingCounter = 0;
    }
    sendDrawBuffers(newlyBound);
    // Drawing fills this target, whatever was bound before or attached
    // while it was not bound.
    if (newlyBound || attachmentsChanged) {
        updateEffectiveViewport();
    }
}

// Sends the list after a fresh bind, or when the count differs from the one last sent. Attaching
// colour 0 to an empty bound target raises the count from 0 to 1 and sends; replacing that buffer
// later keeps it at 1 and sends nothing.
void GLFrameBuffer::sendDrawBuffers(bool always) {
    const std::uint32_t drawBuffers = std::min(mColorAttachmentsInUse, colorSlots());
    if (mDrawBuffers && (always || mSentDrawBuffers != drawBuffers)) {
        mExtensions->entries().mSingle.DrawBuffers(static_cast<GLsizei>(drawBuffers), kDrawBufferList);
        mSentDrawBuffers = drawBuffers;
    }
}

void GLFrameBuffer::unbind() {
    requireDevice();
    if (entries().BindFramebufferEXT != nullptr) {
        entries().BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    sBoundFrameBuffer = 0;
}

// OpenGL reports the status of the bound object, so an unbound target cannot be judged and gives
// kNotBound. Pending attachments are sent by bind, which therefore has to come first.
FrameBuffer::ValidationStatus GLFrameBuffer::validate() {
    if (!isBound()) {
        return kNotBound;
    }
    requireDevice();
    if (entries().CheckFramebufferStatusEXT == nullptr) {
        // Only the window's buffers exist, and they are always complete.
        return kComplete;
    }
    const GLenum status = entries().CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    for (const StatusRow& row : kStatuses) {
        if (row.status == status) {
            return row.result;
        }
    }
    return kOtherStatus;
}

void GLFrameBuffer::resize(std::uint32_t width, std::uint32_t height) {
    if (!mDefault) {
        logging::engineLog().warning("Custom FrameBuffer does not support automatic resizing");
        return;
    }
    // The size is stored before the viewport update, which copies mSize because the default buffer
    // has no attachments. 800 x 600 gives an aspect of about 1.33; a height of 0 gives 0 instead
    // of a division by zero.
    mSize.mWidth = width;
    mSize.mHeight = height;
    mSize.mAspect = height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 0.0f;
    updateEffectiveViewport();
    logging::engineLog().info("Default FrameBuffer resized to %dx%d", static_cast<int>(width),
                              static_cast<int>(height));
}

// Colour indices are checked against the driver's limit as well as the class's own range: with a
// limit of 4, index 4 is refused although it may be a valid slot number.
void GLFrameBuffer::checkAttachmentIndex(std::int32_t index) const {
    if (mDefault) {
        throw ::core::UnsupportedOperationException("The default FrameBuffer has no attachments");
    }
    const bool color = index >= 0 && index < kColorAttachments;
    if (!isValidIndex(index) || (color && static_cast<std::uint32_t>(index) >= colorSlots())) {
        throw ::core::IllegalArgumentException("Invalid FrameBuffer attachment index (%d)", index);
    }
}

// Shared path of setAttachment, attach and detach; a null buffer detaches. Returns true when
// OpenGL was changed at once, false when the change waits for the next bind.
bool GLFrameBuffer::change(std::int32_t index, RenderBuffer* buffer) {
    checkAttachmentIndex(index);
    const auto slot = static_cast<std::size_t>(index);
    if (isBound()) {
        requireDevice();
        // Done before the slot is overwritten: when the buffer is refused with an exception,
        // mAttachments still holds the former one.
        attachNow(index, buffer);
        mAttachments[slot] = buffer;
        // The list the bind sent no longer names every colour attachment.
        sendDrawBuffers(false);
        return true;
    }
    mAttachments[slot] = buffer;
    // Marks number the deferred changes, starting at 1 after each completed bind. Changing a slot
    // twice leaves the later buffer and mark, so bind attaches only the last one.
    ++mPendingCounter;
    mPendingMarks[slot] = mPendingCounter;
    return false;
}

void GLFrameBuffer::setAttachment(std::int32_t index, RenderBuffer* buffer, std::int32_t /*unused*/) {
    // For an unbound target the viewport is left to bind, which recomputes it once the pending
    // attachments are sent.
    if (change(index, buffer)) {
        updateEffectiveViewport();
    }
}

void GLFrameBuffer::attach(std::int32_t index, RenderBuffer* buffer) {
    // Unlike setAttachment, this recomputes the viewport even when the change was deferred, so the
    // effective size already reflects the new buffer before the next bind.
    change(index, buffer);
    updateEffectiveViewport();
}

void GLFrameBuffer::detach(std::int32_t index) {
    change(index, nullptr);
}

// Issues the OpenGL call for one attachment. The target must be bound and the index checked. It
// leaves mAttachments to the caller and changes only the colour count; an unsuitable buffer throws
// before either the attachment or the count changes.
void GLFrameBuffer::attachNow(std::int32_t index, RenderBuffer* buffer) {
    const FramebufferObjectEntries& fbo = entries();
    const GLenum point = attachmentPoint(index);
    const bool color = index < kColorAttachments;
    if (buffer == nullptr) {
        fbo.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, point, GL_RENDERBUFFER_EXT, 0);
        if (color && static_cast<std::uint32_t>(index) < mColorAttachmentsInUse) {
            mColorAttachmentsInUse = static_cast<std::uint32_t>(index);
        }
        return;
    }
    if (buffer->getType().isA(GLTextureRenderBuffer::sType)) {
        auto& textureBuffer = static_cast<GLTextureRenderBuffer&>(*buffer);
        const std::int32_t mode = textureBuffer.getTextureMode();
        GLenum target = 0;
        // A 2D texture fits every attachment point, a 1D texture only a colour one. Other modes
        // throw, with separate messages for colour and for depth or stencil.
        if (mode == texture::Texture::kMode2D) {
            target = GL_TEXTURE_2D;
        } else if (color && mode == texture::Texture::kMode1D) {
            target = GL_TEXTURE_1D;
        } else if (color) {
            throw ::core::IllegalArgumentException("Invalid texture mode in TextureRenderBuffer (%d)", mode);
        } else {
            throw ::core::IllegalArgumentException("Invalid texture mode in TextureRenderBuffer (%d)!", mode);
        }
        const GLuint texture = textureBuffer.textureObject(mRenderer.renderer());
        // Both calls attach mip level 0, the last argument.
        if (target == GL_TEXTURE_1D) {
            fbo.FramebufferTexture1DEXT(GL_FRAMEBUFFER_EXT, point, target, texture, 0);
        } else {
            fbo.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, point, target, texture, 0);
        }
    } else if (buffer->getType().isA(GLRenderBuffer::sType)) {
        fbo.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, point, GL_RENDERBUFFER_EXT,
                                       static_cast<GLRenderBuffer&>(*buffer).getRenderBufferObject());
    } else {
        throw ::core::IllegalArgumentException("%s is not an OpenGL render buffer", buffer->getType().getName());
    }
    if (color) {
        // The count is the highest attached index plus one, not the number of buffers: attaching
        // only colour 2 to an empty target gives 3, so the list reaches attachment 2. Attaching a
        // lower slot never reduces it.
        mColorAttachmentsInUse = std::max(mColorAttachmentsInUse, static_cast<std::uint32_t>(index) + 1);
    }
}

// Takes the size from colour attachment 0, else from the depth attachment, else from the target's
// own size. A depth-only target of 1024 x 512 thus gets a viewport of that size with an aspect of
// 2.
void GLFrameBuffer::updateEffectiveViewport() {
    const RenderBuffer* source = mAttachments[0] != nullptr ? mAttachments[0].get()
                                                            : mAttachments[kDepthAttachment].get();
    if (source != nullptr) {
        const std::uint32_t width = source->getWidth();
        const std::uint32_t height = source->getHeight();
        const float aspect = height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 0.0f;
        mEffectiveViewport = Viewport{0, 0, width, height, aspect, false};
    } else {
        mEffectiveViewport = mSize;
    }
    // Only the bound target may set the renderer's viewport; for another one the result is just
    // stored, and its next fresh bind passes it on. The flag tells the renderer whether this is a
    // custom target.
    if (isBound() && mRenderer.isAlive()) {
        mRenderer.renderer().setFrameBufferViewport(mEffectiveViewport, !mDefault);
    }
}

} // namespace norvo::renderer::gl
