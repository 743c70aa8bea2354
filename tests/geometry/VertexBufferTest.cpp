/*
 * Checks how renderer attributes take their bytes from mesh attributes and how vertex buffers hold
 * them. A BufferAttribute either watches a VertexAttribute's host bytes, and loses them when they
 * are freed or replaced, or owns a private copy. A VertexBuffer has a slot per mapping, counts as
 * an owner of what it holds and takes a new version when a slot changes. The tests on host bytes
 * fill a source, hand it over, then change or destroy it to see what remains.
 */
#include "core/Exception.h"
#include "geometry/MeshData.h"
#include "geometry/VertexBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using norvo::geometry::MeshData;
using norvo::geometry::VertexAttribute;
using norvo::renderer::BufferAttribute;
using norvo::renderer::VertexBuffer;
namespace geometry = norvo::geometry;

// Gives count vertices at stride 12, each byte holding its own index; the values would wrap past
// 255, from 22 vertices on. The layout is set first because it provides the bytes the loop fills.
void fillPositions(VertexAttribute& attribute, std::int32_t count) {
    attribute.setLayout(count, 3, 12, VertexAttribute::FORMAT_FLOAT32);
    for (std::size_t i = 0; i < attribute.getHostDataSize(); ++i) {
        attribute.getHostData()[i] = static_cast<std::uint8_t>(i);
    }
}

// watchHostData() shares the source's bytes instead of copying them, so each change below has to
// clear both the watcher's pointer and its size.
TEST(VertexBufferTest, WatchedHostDataDetachesWhenTheMeshAttributeIsReallocatedReleasedOrReplaced) {
    enum class Change { SetLength, SetLayout, Release, AssignCopy };
    for (Change change : {Change::SetLength, Change::SetLayout, Change::Release, Change::AssignCopy}) {
        SCOPED_TRACE(static_cast<int>(change));
        VertexAttribute source(geometry::POSITION);
        fillPositions(source, 4);
        BufferAttribute attribute(geometry::POSITION);
        attribute.copyLayout(source);
        attribute.watchHostData(source);
        ASSERT_EQ(attribute.getHostData(), source.getHostData());
        ASSERT_EQ(attribute.getHostDataSize(), 48u);
        switch (change) {
        case Change::SetLength:
            // 400 x 12 = 4800 bytes do not fit in the 48 allocated, which forces a new block.
            source.setLength(400);
            break;
        case Change::SetLayout:
            // The layout is the same as before, and still the watcher must let go.
            source.setLayout(4, 3, 12, VertexAttribute::FORMAT_FLOAT32);
            break;
        case Change::Release:
            source.releaseHostData();
            break;
        case Change::AssignCopy: {
            VertexAttribute other(geometry::POSITION);
            fillPositions(other, 4);
            source = other;
            break;
        }
        }
        EXPECT_EQ(attribute.getHostData(), nullptr);
        EXPECT_EQ(attribute.getHostDataSize(), 0u);
    }
}

TEST(VertexBufferTest, WatchedHostDataDetachesWhenTheMeshDataDiesAndFollowsAMovedAttribute) {
    BufferAttribute attribute(geometry::POSITION);
    {
        auto mesh = std::make_unique<MeshData>();
        fillPositions(mesh->getAttribute(geometry::POSITION), 2);
        attribute.watchHostData(mesh->getAttribute(geometry::POSITION));
        ASSERT_NE(attribute.getHostData(), nullptr);
    }
    EXPECT_EQ(attribute.getHostData(), nullptr);

    VertexAttribute first(geometry::NORMAL);
    fillPositions(first, 2);
    attribute.watchHostData(first);
    const std::uint8_t* bytes = first.getHostData();
    // The move keeps the bytes at the same address and the watch goes with them: destroying the
    // new attribute detaches the watcher although first still exists.
    auto moved = std::make_unique<VertexAttribute>(std::move(first));
    EXPECT_EQ(attribute.getHostData(), bytes);
    moved.reset();
    EXPECT_EQ(attribute.getHostData(), nullptr);
}

TEST(VertexBufferTest, PrivateCopyOutlivesItsSource) {
    BufferAttribute attribute(geometry::POSITION);
    std::vector<std::uint8_t> bytes;
    {
        VertexAttribute source(geometry::POSITION);
        fillPositions(source, 2);
        bytes.assign(source.getHostData(), source.getHostData() + source.getHostDataSize());
        attribute.copyHostData(source.getHostData(), source.getHostDataSize());
    }
    ASSERT_TRUE(attribute.ownsHostCopy());
    ASSERT_EQ(attribute.getHostDataSize(), 24u);
    EXPECT_EQ(std::memcmp(attribute.getHostData(), bytes.data(), 24), 0);
    attribute.forgetHostData();
    EXPECT_FALSE(attribute.ownsHostCopy());
    EXPECT_EQ(attribute.getHostData(), nullptr);
}

TEST(VertexBufferTest, OwnerCountCountsHoldingBuffersAndTheLastOneDeletesTheAttribute) {
    // Reports its own deletion through a reference to the test's flag, which therefore has to
    // outlive it.
    struct Probe : BufferAttribute {
        explicit Probe(bool& deleted) : BufferAttribute(geometry::NORMAL), mDeleted(deleted) {}
        ~Probe() override { mDeleted = true; }
        bool& mDeleted;
    };
    bool deleted = false;
    auto* attribute = new Probe(deleted);
    ASSERT_EQ(attribute->getOwnerCount(), 0);
    auto first = std::make_unique<VertexBuffer>();
    auto second = std::make_unique<VertexBuffer>();
    first->setAttribute(geometry::NORMAL, attribute);
    second->setAttribute(geometry::NORMAL, attribute);
    // Setting an attribute again in the slot that already holds it must not count twice, so the
    // count is 2, not 3.
    first->setAttribute(geometry::NORMAL, attribute);
    EXPECT_EQ(attribute->getOwnerCount(), 2);
    EXPECT_EQ(first->getAttribute(geometry::NORMAL), attribute);
    EXPECT_EQ(first->getAttributeMask(), 0x4u);
    // An out-of-range mapping yields null here, unlike MeshData::getAttribute(), which throws.
    EXPECT_EQ(first->getAttribute(static_cast<geometry::AttributeMapping>(16)), nullptr);
    first.reset();
    EXPECT_FALSE(deleted);
    EXPECT_EQ(attribute->getOwnerCount(), 1);
    // The last holder deletes the attribute, so from here on the pointer dangles and just the flag
    // may be read.
    second.reset();
    EXPECT_TRUE(deleted);
}

// One counter serves all buffers. If first gets v, second gets v + 1, filling first's slot makes
// it v + 2 and emptying the slot v + 3. Another VertexBuffer built in between would shift these
// numbers.
TEST(VertexBufferTest, EveryBufferBuiltOrChangedTakesTheNextVersion) {
    VertexBuffer first;
    VertexBuffer second;
    EXPECT_NE(first.getVersion(), 0u);
    EXPECT_EQ(second.getVersion(), first.getVersion() + 1);
    auto* attribute = new BufferAttribute(geometry::POSITION);
    first.setAttribute(geometry::POSITION, attribute);
    EXPECT_EQ(first.getVersion(), second.getVersion() + 1);
    // The same attribute again changes nothing; emptying the slot does.
    first.setAttribute(geometry::POSITION, attribute);
    EXPECT_EQ(first.getVersion(), second.getVersion() + 1);
    first.setAttribute(geometry::POSITION, nullptr);
    EXPECT_EQ(first.getVersion(), second.getVersion() + 2);
}

TEST(VertexBufferTest, AttributeCopyTakesTheLayoutAndAPrivateCopyOfTheBytes) {
    VertexAttribute source(geometry::POSITION);
    fillPositions(source, 2);
    VertexBuffer buffer;
    const std::uint32_t before = buffer.getVersion();
    // The slot comes from the source's own mapping. The buffer owns the new attribute, so the
    // reference is good while the slot holds it.
    BufferAttribute& copy = buffer.setAttributeCopy(source);
    EXPECT_EQ(buffer.getAttribute(geometry::POSITION), &copy);
    EXPECT_EQ(buffer.getAttributeMask(), 0x1u);
    EXPECT_NE(buffer.getVersion(), before);
    EXPECT_EQ(copy.getOwnerCount(), 1);
    EXPECT_EQ(copy.getLength(), 2);
    EXPECT_EQ(copy.getComponents(), 3);
    EXPECT_EQ(copy.getStride(), 12);
    EXPECT_EQ(copy.getFormat(), VertexAttribute::FORMAT_FLOAT32);
    EXPECT_TRUE(copy.ownsHostCopy());
    ASSERT_EQ(copy.getHostDataSize(), 24u);
    EXPECT_NE(copy.getHostData(), source.getHostData());
    EXPECT_EQ(std::memcmp(copy.getHostData(), source.getHostData(), 24), 0);
    // The mesh's bytes may go; the copy stays.
    source.releaseHostData();
    EXPECT_EQ(copy.getHostDataSize(), 24u);
    EXPECT_EQ(copy.getHostData()[23], 23);

    // An attribute with mapping 16 can be built; it is the buffer that refuses it, and its mask
    // must stay as it was.
    VertexAttribute outside(static_cast<geometry::AttributeMapping>(16));
    EXPECT_THROW(buffer.setAttributeCopy(outside), ::core::IllegalArgumentException);
    EXPECT_EQ(buffer.getAttributeMask(), 0x1u);
}

TEST(VertexBufferTest, UploadAttributeCopiesAnotherAttributesBytesOfTheSameSize) {
    VertexBuffer buffer;
    auto* attribute = new BufferAttribute(geometry::POSITION);
    VertexAttribute layout(geometry::POSITION);
    fillPositions(layout, 2);
    attribute->copyLayout(layout);
    attribute->copyHostData(layout.getHostData(), layout.getHostDataSize());
    buffer.setAttribute(geometry::POSITION, attribute);

    BufferAttribute source(geometry::POSITION);
    source.copyLayout(layout);
    const std::vector<std::uint8_t> deformed(24, 0xAB);
    source.copyHostData(deformed.data(), deformed.size());
    // Both sides have 24 bytes, so the bytes change inside the attribute the buffer already holds.
    buffer.uploadAttribute(geometry::POSITION, source);
    EXPECT_EQ(std::memcmp(attribute->getHostData(), deformed.data(), 24), 0);

    // A source of another size leaves the bytes alone.
    VertexAttribute longer(geometry::POSITION);
    // 3 x 12 = 36 bytes against 24. The first byte here is 0, so a partial copy would show at
    // index 0, where 0xAB must remain.
    fillPositions(longer, 3);
    BufferAttribute wrong(geometry::POSITION);
    wrong.copyLayout(longer);
    wrong.copyHostData(longer.getHostData(), longer.getHostDataSize());
    buffer.uploadAttribute(geometry::POSITION, wrong);
    EXPECT_EQ(attribute->getHostData()[0], 0xAB);
}

TEST(VertexBufferTest, DrawableLayoutNeedsAKnownFormatOneToFourComponentsAndAStrideThatHoldsThem) {
    struct Case {
        std::int32_t length, components, stride;
        std::int32_t format;
        bool drawable;
    };
    // Format 1 with three components needs 12 bytes: strides 12 and 16 pass, 11 and 0 fail, so 0
    // does not mean tightly packed. Five components fail although stride 20 has room for them. The
    // last rows keep length times stride within a signed 32-bit value: 0x7FFFFFFF x 4 is too
    // large, while 536870911 x 4 = 2147483644 still fits.
    const Case cases[] = {
        {100, 3, 12, 1, true},          {100, 3, 16, 1, true},   {100, 3, 0, 1, false},
        {100, 3, 11, 1, false},         {100, 0, 12, 1, false},  {100, 5, 20, 1, false},
        {100, 1, 2, 5, true},           {100, 1, 1, 5, false},   {100, 4, 4, 6, true},
        {100, 3, 12, 0, false},         {100, 3, 12, 7, false},  {0, 3, 12, 1, true},
        {-1, 3, 12, 1, false},          {0x7FFFFFFF, 1, 4, 1, false},
        {0x7FFFFFFF / 4, 1, 4, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.length << " " << c.components << " " << c.stride << " " << c.format);
        EXPECT_EQ(BufferAttribute::isDrawableLayout(c.length, c.components, c.stride,
                                                    static_cast<VertexAttribute::Format>(c.format)),
                  c.drawable);
    }
}

} // namespace
