/*
 * Tracks which attributes a vertex buffer holds and when drawing must notice a change. A slot and
 * the owner count of what it holds change together, in setAttribute and the destructor, so the
 * last holder to let go deletes the attribute. Replacing a slot's attribute takes a new version,
 * while uploadAttribute only rewrites bytes and leaves the version alone.
 */
#include "geometry/VertexBuffer.h"

#include "core/Exception.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <utility>

namespace norvo::renderer {

namespace {
std::uint32_t nextVersion() {
    static std::atomic<std::uint32_t> sCounter{0};
    // fetch_add returns the old value, so the first version is 0 + 1 = 1. Relaxed order is enough
    // because the numbers only have to differ; they publish no other data.
    std::uint32_t version = sCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    // 0 stands for "no buffer" in the drawing code: skip it on wrap-around.
    while (version == 0) {
        version = sCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    return version;
}

// Gives up one hold: a count of 2 drops to 1 and the attribute stays, a count of 1 drops to 0 and
// it is deleted. Attributes must therefore come from new, and the pointer must not be used
// afterwards.
void dropOwner(BufferAttribute* attribute) {
    if (attribute != nullptr && attribute->removeOwner() <= 0) {
        delete attribute;
    }
}
} // namespace

VertexBuffer::VertexBuffer() : mVersion(nextVersion()) {}

VertexBuffer::~VertexBuffer() {
    for (BufferAttribute*& attribute : mAttributes) {
        dropOwner(attribute);
        attribute = nullptr;
    }
}

BufferAttribute* VertexBuffer::getAttribute(geometry::AttributeMapping mapping) const {
    return geometry::isValidMapping(mapping) ? mAttributes[static_cast<std::size_t>(mapping)] : nullptr;
}

std::uint32_t VertexBuffer::getAttributeMask() const {
    std::uint32_t mask = 0;
    for (std::int32_t m = 0; m < geometry::kAttributeCount; ++m) {
        if (mAttributes[static_cast<std::size_t>(m)] != nullptr) {
            mask |= geometry::attributeMask(m);
        }
    }
    return mask;
}

void VertexBuffer::uploadAttribute(geometry::AttributeMapping mapping, const BufferAttribute& source) {
    BufferAttribute* attribute = getAttribute(mapping);
    if (attribute == nullptr || attribute == &source) {
        return;
    }
    std::uint8_t* target = attribute->getHostData();
    const std::uint8_t* bytes = source.getHostData();
    const std::uint64_t size = attribute->getByteSize();
    // The layout sizes must agree and both host blocks must really hold that many bytes, since
    // either may have been released. Otherwise nothing is copied.
    if (target == nullptr || bytes == nullptr || size != source.getByteSize() ||
        size > attribute->getHostDataSize() || size > source.getHostDataSize()) {
        return;
    }
    std::memmove(target, bytes, static_cast<std::size_t>(size));
}

void VertexBuffer::setAttribute(geometry::AttributeMapping mapping, BufferAttribute* attribute) {
    if (!geometry::isValidMapping(mapping)) {
        return;
    }
    BufferAttribute*& slot = mAttributes[static_cast<std::size_t>(mapping)];
    if (slot == attribute) {
        return;
    }
    // The new owner is added before the old attribute is dropped, and the slot already holds its
    // new value when the old one may be deleted.
    if (attribute != nullptr) {
        attribute->addOwner();
    }
    dropOwner(std::exchange(slot, attribute));
    takeNewVersion();
}

BufferAttribute& VertexBuffer::setAttributeCopy(const geometry::VertexAttribute& source) {
    // Checked here because setAttribute ignores a bad mapping silently, and the attribute released
    // to it below would then belong to nobody.
    if (!geometry::isValidMapping(source.getMapping())) {
        throw ::core::IllegalArgumentException("Vertex attribute mapping %d is not one of 0 to 15",
                                               static_cast<int>(source.getMapping()));
    }
    auto attribute = std::make_unique<BufferAttribute>(source.getMapping());
    attribute->copyLayout(source);
    attribute->copyHostData(source.getHostData(), source.getHostDataSize());
    BufferAttribute& held = *attribute;
    setAttribute(source.getMapping(), attribute.release());
    return held;
}

void VertexBuffer::takeNewVersion() {
    mVersion = nextVersion();
}

} // namespace norvo::renderer
