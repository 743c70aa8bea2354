#pragma once
// The OpenGL frame buffer: the window's own buffers (the default frame
// buffer, object 0) or a frame-buffer object. Attachment changes made while
// the object is not bound are marked and carried out at the next bind.

#include "renderer/FrameBuffer.h"
#include "renderer/gl/GLDispatch.h"
#include "renderer/gl/GLEntryPoints.h"
#include "renderer/gl/GLFramebufferSupport.h"

#include <array>
#include <cstdint>

namespace norvo::renderer::gl {

class GLExtensions;
class GLRenderer;

class GLFrameBuffer : public FrameBuffer {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    // The default frame buffer of the renderer's main context: the window's
    // own buffers, bound at once. The new context has the window bound.
    static ::core::SmartPtr<GLFrameBuffer> createDefault(std::uint32_t width, std::uint32_t height, bool rotated);

    // A custom frame buffer: a new frame-buffer object, left unbound. Throws
    // core::IllegalStateException without an OpenGL renderer and
    // core::UnsupportedOperationException without frame-buffer objects.
    GLFrameBuffer(std::uint32_t width, std::uint32_t height);
    ~GLFrameBuffer() override;

    void bind() override;
    void unbind() override;
    ValidationStatus validate() override;
    void resize(std::uint32_t width, std::uint32_t height) override;
    void setAttachment(std::int32_t index, RenderBuffer* buffer, std::int32_t unused) override;
    void attach(std::int32_t index, RenderBuffer* buffer) override;
    void detach(std::int32_t index) override;

    bool isDefault() const { return mDefault; }
    GLuint getFrameBufferObject() const { return mFrameBufferObject; }
    std::uint32_t getColorAttachmentLimit() const { return mColorAttachmentLimit; }
    std::uint32_t getColorAttachmentsInUse() const { return mColorAttachmentsInUse; }
    std::uint32_t getPendingCounter() const { return mPendingCounter; }
    // Non-zero while a change at that index waits for the next bind.
    std::uint32_t getPendingMark(std::int32_t index) const;
    bool isBound() const { return sBoundFrameBuffer == mFrameBufferObject; }

    // The frame-buffer object last bound by any GLFrameBuffer, process-wide
    // (0: the window).
    static GLuint getBoundFrameBuffer() { return sBoundFrameBuffer; }

private:
    struct DefaultTag {};
    GLFrameBuffer(DefaultTag, std::uint32_t width, std::uint32_t height, bool rotated);
    // Construction shared by both kinds.
    void setUp();

    const FramebufferObjectEntries& entries() const;
    const GLDispatch& gl() const;
    // Throws core::IllegalStateException once the renderer that made this
    // frame buffer lost its context.
    void requireDevice() const;
    // Throws core::IllegalArgumentException for an index outside 0 to 9 or
    // a colour index at or beyond the driver's attachment limit, and
    // core::UnsupportedOperationException on the default frame buffer.
    void checkAttachmentIndex(std::int32_t index) const;
    // Attaches (buffer) or clears (null) index `index` of the bound object.
    void attachNow(std::int32_t index, RenderBuffer* buffer);
    // Stores the change and carries it out when bound, else marks it.
    // Returns true when it was carried out.
    bool change(std::int32_t index, RenderBuffer* buffer);
    void updateEffectiveViewport();
    // glDrawBuffers with the colour attachments in use: always, or only
    // when that count differs from the one this object last got.
    void sendDrawBuffers(bool always);
    // Colour indices that exist both in OpenGL and in the attachment slots.
    std::uint32_t colorSlots() const;

    static GLuint sBoundFrameBuffer;

    GLRendererLink mRenderer;
    const GLExtensions* mExtensions = nullptr;
    std::uint32_t mColorAttachmentLimit = 0;
    GLuint mFrameBufferObject = 0;
    std::uint32_t mColorAttachmentsInUse = 0;
    std::uint32_t mPendingCounter = 0;
    std::array<std::uint32_t, kAttachmentCount> mPendingMarks{};
    bool mDrawBuffers = false;
    bool mDefault = false;
    // The colour count last given to glDrawBuffers for this object. The
    // list is state of the frame-buffer object: binding the bound object
    // sends it only when the count changed since. -1: never sent.
    std::int64_t mSentDrawBuffers = -1;
};

} // namespace norvo::renderer::gl
