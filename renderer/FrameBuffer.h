#pragma once
// A render target: the window's own buffers or an off-screen set of up to
// eight colour attachments, a depth and a stencil attachment. Attachment
// changes made while the target is not bound are carried out when it is
// bound next.

#include "core/SmartPtr.h"
#include "object/Object.h"
#include "renderer/RenderBuffer.h"
#include "renderer/RendererSettings.h"

#include <array>
#include <cstdint>

namespace norvo::renderer {

class FrameBuffer : public core::Object {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    // Attachment indices: 0 to 7 colour, then depth and stencil.
    static constexpr std::int32_t kColorAttachments = 8;
    static constexpr std::int32_t kDepthAttachment = 8;
    static constexpr std::int32_t kStencilAttachment = 9;
    static constexpr std::int32_t kAttachmentCount = 10;

    enum ValidationStatus : std::int32_t {
        kComplete = 0,
        kNotBound = 1,
        kIncompleteAttachment = 2,
        kMissingAttachment = 3,
        // 4 is not used.
        kIncompleteDimensions = 5,
        kIncompleteDrawBuffer = 6,
        kIncompleteFormats = 7,
        kIncompleteReadBuffer = 8,
        kUnsupported = 9,
        kOtherStatus = 10,
    };

    ~FrameBuffer() override;

    virtual void bind() = 0;
    virtual void unbind() = 0;
    virtual ValidationStatus validate() = 0;
    virtual void resize(std::uint32_t width, std::uint32_t height) = 0;
    // The third argument is accepted and ignored.
    virtual void setAttachment(std::int32_t index, RenderBuffer* buffer, std::int32_t unused) = 0;
    virtual void attach(std::int32_t index, RenderBuffer* buffer) = 0;
    virtual void detach(std::int32_t index) = 0;

    const Viewport& getSize() const { return mSize; }
    const Viewport& getEffectiveViewport() const { return mEffectiveViewport; }
    // Null for an index outside 0 to 9 or an empty slot.
    RenderBuffer* getAttachment(std::int32_t index) const;

    static bool isValidIndex(std::int32_t index) { return index >= 0 && index < kAttachmentCount; }

protected:
    FrameBuffer(std::uint32_t width, std::uint32_t height);

    Viewport mSize;
    Viewport mEffectiveViewport;
    std::array<::core::SmartPtr<RenderBuffer>, kAttachmentCount> mAttachments;
};

} // namespace norvo::renderer
