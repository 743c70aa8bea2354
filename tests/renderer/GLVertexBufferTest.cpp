// Vertex buffers on FakeGL: the three packs and their offsets, the retries
// when memory runs out, the host-memory fallback, releasing and committing,
// derived buffers of skinned meshes, uploads and destruction.

#include "FakeRendererTest.h"
#include "LogCapture.h"
#include "core/Exception.h"
#include "geometry/MeshData.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLVertexBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::geometry::MeshData;
using norvo::geometry::VertexAttribute;
using norvo::renderer::Renderer;
using norvo::renderer::gl::GLRenderer;
using norvo::renderer::gl::GLVertexAttribute;
using norvo::renderer::gl::GLVertexBuffer;
using norvo::testing::LogCapture;
namespace geometry = norvo::geometry;

// Bytes that differ per attribute and per position, so read-backs show
// which attribute landed where.
void fill(VertexAttribute& attribute, std::int32_t length, std::int32_t components, std::int32_t stride,
          VertexAttribute::Format format, std::uint8_t seed) {
    // The layout is set first because the loop takes its bound from getHostDataSize(): 100
    // elements at a stride of 12 give 1200 bytes to fill.
    attribute.setLayout(length, components, stride, format);
    for (std::size_t i = 0; i < attribute.getHostDataSize(); ++i) {
        // The cast wraps modulo 256. Since 7 is odd, the pattern repeats after 256 bytes and not
        // sooner, and two attributes with different seeds differ at every index.
        attribute.getHostData()[i] = static_cast<std::uint8_t>(seed + i * 7);
    }
}

// Adds a standard mesh and readers for the fake device's call log and buffer bytes. Expected calls
// spell out object names, which FakeGL hands out counting up from 1 without reusing deleted ones,
// so a change in the order in which packs are created changes the numbers in most tests.
class GLVertexBufferTest : public norvo::testing::FakeRendererTest {
protected:
    // 100 static positions and normals, 150 static 16-bit indices.
    SmartPtr<MeshData> meshWithPositionsNormalsAndIndices() {
        SmartPtr<MeshData> mesh(new MeshData);
        fill(mesh->getAttribute(geometry::POSITION), 100, 3, 12, VertexAttribute::FORMAT_FLOAT32, 1);
        fill(mesh->getAttribute(geometry::NORMAL), 100, 3, 12, VertexAttribute::FORMAT_FLOAT32, 2);
        fill(mesh->getAttribute(geometry::INDEX), 150, 1, 2, VertexAttribute::FORMAT_UINT16, 3);
        // Bit m selects mapping m, so these are mappings 0, 2 and 6, the ones the tests loop over.
        // An attribute that is filled but has no bit here gets no entry in the vertex buffer,
        // which is how tests narrow the mesh by calling setMask again.
        mesh->setMask(0x1 | 0x4 | 0x40);
        return mesh;
    }

    std::vector<std::string> bufferCalls() const {
        std::vector<std::string> result;
        for (const std::string& line : device.gl.mCalls) {
            // Matching is by substring and case, so glBindFramebuffer with its lower-case "buffer"
            // does not count. The two rfind(..., 0) tests are prefix checks that drop
            // glDrawBuffer, glDrawBuffers and glReadBuffer, which select framebuffer targets and
            // do not touch buffer objects.
            if (line.find("Buffer") != std::string::npos && line.rfind("glDrawBuffer", 0) != 0 &&
                line.rfind("glReadBuffer", 0) != 0) {
                result.push_back(line);
            }
        }
        return result;
    }

    // The bytes of a fake buffer object from offset.
    std::vector<std::uint8_t> deviceBytes(GLuint object, std::uint64_t offset, std::size_t size) const {
        // at() throws for a name that has no buffer, so a deleted or never created object ends the
        // test instead of comparing as empty bytes.
        const auto& bytes = device.gl.mBuffers.at(object);
        // A range that ends exactly at the buffer's end is allowed, as with 1200 bytes from offset
        // 1200 of 2400. One that goes past it yields an empty vector, which makes the comparison
        // fail without reading out of bounds.
        if (offset + size > bytes.size()) {
            return {};
        }
        return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                bytes.begin() + static_cast<std::ptrdiff_t>(offset + size)};
    }

    static std::vector<std::uint8_t> hostBytes(const VertexAttribute& attribute) {
        // Pointers don't convert to bytes, so the braces choose the vector's range constructor and
        // not its initializer list.
        return {attribute.getHostData(), attribute.getHostData() + attribute.getHostDataSize()};
    }
};

// Attributes are grouped into static vertex data, dynamic vertex data and indices, in that order,
// which gives objects 1, 2 and 3. Sizes follow from length times stride: 2 x 100 x 12 = 2400 for
// positions and normals, 100 x 4 = 400 for colors, 150 x 2 = 300 for indices.
TEST_F(GLVertexBufferTest, StaticAttributesShareOneBufferAtOffsets0And1200AndIndicesGetTheirOwn) {
    SmartPtr<MeshData> mesh = meshWithPositionsNormalsAndIndices();
    fill(mesh->getAttribute(geometry::COLOR), 100, 4, 4, VertexAttribute::FORMAT_UINT8, 4);
    // The usage alone moves the colors out of the static pack into one of their own, allocated
    // with GL_DYNAMIC_DRAW.
    mesh->getAttribute(geometry::COLOR).setUsage(VertexAttribute::USAGE_DYNAMIC);
    mesh->setMask(mesh->getMask() | 0x8);
    // Calling renderer() before the capture starts keeps anything logged while it is set up out of
    // the check for no warnings.
    renderer();
    LogCapture log;
    SmartPtr<GLVertexBuffer> buffer = GLVertexBuffer::fromMeshData(renderer(), *mesh);

    EXPECT_EQ(bufferCalls(), (std::vector<std::string>{
                                 "glGenBuffers(1)",
                                 "glBindBuffer(GL_ARRAY_BUFFER, 1)",
                                 "glBufferData(GL_ARRAY_BUFFER, 2400, null, GL_STATIC_DRAW)",
                                 "glBufferSubData(GL_ARRAY_BUFFER, 0, 1200, ptr)",
                                 "glBufferSubData(GL_ARRAY_BUFFER, 1200, 1200, ptr)",
                                 "glBindBuffer(GL_ARRAY_BUFFER, 0)",
                                 "glGenBuffers(1)",
                                 "glBindBuffer(GL_ARRAY_BUFFER, 2)",
                                 "glBufferData(GL_ARRAY_BUFFER, 400, null, GL_DYNAMIC_DRAW)",
                                 "glBufferSubData(GL_ARRAY_BUFFER, 0, 400, ptr)",
                                 "glBindBuffer(GL_ARRAY_BUFFER, 0)",
                                 "glGenBuffers(1)",
                                 "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 3)",
                                 "glBufferData(GL_ELEMENT_ARRAY_BUFFER, 300, null, GL_STATIC_DRAW)",
                                 "glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, 300, ptr)",
                                 "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0)",
                             }));
    EXPECT_TRUE(log.at(logging::LEVEL_WARNING).empty());
    struct Expected {
        geometry::AttributeMapping mapping;
        GLuint object;
        std::uint64_t offset;
        GLenum target, type, usage;
    };
    // Offsets restart at 0 in each object. The normals start at 1200 because the positions in
    // front of them take 100 x 12 bytes.
    const Expected expected[] = {
        {geometry::POSITION, 1, 0, GL_ARRAY_BUFFER, GL_FLOAT, GL_STATIC_DRAW},
        {geometry::NORMAL, 1, 1200, GL_ARRAY_BUFFER, GL_FLOAT, GL_STATIC_DRAW},
        {geometry::COLOR, 2, 0, GL_ARRAY_BUFFER, GL_UNSIGNED_BYTE, GL_DYNAMIC_DRAW},
        {geometry::INDEX, 3, 0, GL_ELEMENT_ARRAY_BUFFER, GL_UNSIGNED_SHORT, GL_STATIC_DRAW},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.mapping);
        const GLVertexAttribute* attribute = buffer->getGLAttribute(e.mapping);
        ASSERT_NE(attribute, nullptr);
        // LOCATION_COPIED is the state between packing and commit(): the bytes are already in the
        // buffer object, yet the array pointer still gives the host address and hasDeviceData() is
        // false. Checks on the device bytes and on the host pointer therefore both hold at this
        // point.
        EXPECT_EQ(attribute->getLocation(), GLVertexAttribute::LOCATION_COPIED);
        EXPECT_EQ(attribute->getBufferObject(), e.object);
        EXPECT_EQ(attribute->getOffset(), e.offset);
        EXPECT_EQ(attribute->getTarget(), e.target);
        EXPECT_EQ(attribute->getGLType(), e.type);
        EXPECT_EQ(attribute->getBufferUsage(), e.usage);
        EXPECT_EQ(attribute->getOwnerCount(), 1);
        const VertexAttribute& source = mesh->getAttribute(e.mapping);
        EXPECT_EQ(deviceBytes(e.object, e.offset, source.getHostDataSize()), hostBytes(source));
        EXPECT_EQ(attribute->getArrayPointer(), source.getHostData());
    }
    EXPECT_FALSE(buffer->hasDeviceData());

    buffer->commit();
    EXPECT_TRUE(buffer->hasDeviceData());
    for (const Expected& e : expected) {
        const GLVertexAttribute* attribute = buffer->getGLAttribute(e.mapping);
        EXPECT_EQ(attribute->getLocation(), GLVertexAttribute::LOCATION_DEVICE);
        // While a buffer object is bound, OpenGL reads the array pointer as a byte offset into it.
        // After commit() the normals thus report 1200 cast to a pointer, and attributes at offset
        // 0 report a null pointer, which is a valid value here and not a sign of absent data.
        EXPECT_EQ(attribute->getArrayPointer(), reinterpret_cast<const void*>(e.offset));
    }
}

TEST_F(GLVertexBufferTest, OutOfMemoryRetriesFromSixteenMappingsDownUntilTheRestFits) {
    SmartPtr<MeshData> mesh = meshWithPositionsNormalsAndIndices();
    mesh->setMask(0x1 | 0x4);
    // Exactly the size of the positions, so a pack of both attributes (2400) fails and a pack of
    // one (1200) just fits.
    device.gl.mBufferMemory = 1200;
    renderer();
    LogCapture log;
    SmartPtr<GLVertexBuffer> buffer = GLVertexBuffer::fromMeshData(renderer(), *mesh);

    // n = 16 down to 3 each hold both attributes (2400 bytes); n = 2 holds
    // positions alone.
    std::vector<std::string> expected{"glGenBuffers(1)"};
    // A try with n takes in the mappings below n. Normals are mapping 2, so they stay in the pack
    // until n drops to 2, which makes 14 failed tries from 16 down to 3. Each one binds and
    // allocates again under the name generated once at the start.
    for (int n = 16; n >= 3; --n) {
        expected.push_back("glBindBuffer(GL_ARRAY_BUFFER, 1)");
        expected.push_back("glBufferData(GL_ARRAY_BUFFER, 2400, null, GL_STATIC_DRAW)");
    }
    expected.push_back("glBindBuffer(GL_ARRAY_BUFFER, 1)");
    expected.push_back("glBufferData(GL_ARRAY_BUFFER, 1200, null, GL_STATIC_DRAW)");
    expected.push_back("glBufferSubData(GL_ARRAY_BUFFER, 0, 1200, ptr)");
    expected.push_back("glBindBuffer(GL_ARRAY_BUFFER, 0)");
    EXPECT_EQ(bufferCalls(), expected);
    EXPECT_EQ(buffer->getGLAttribute(geometry::POSITION)->getLocation(), GLVertexAttribute::LOCATION_COPIED);
    // The attribute left out of the pack falls back to host memory with object 0. Since part of
    // the data did fit, this counts as success and logs no warning.
    EXPECT_EQ(buffer->getGLAttribute(geometry::NORMAL)->getLocation(), GLVertexAttribute::LOCATION_HOST);
    EXPECT_EQ(buffer->getGLAttribute(geometry::NORMAL)->getBufferObject(), 0u);
    EXPECT_TRUE(log.at(logging::LEVEL_WARNING).empty());
}

TEST_F(GLVertexBufferTest, NothingFittingStreamsFromHostMemoryWithTheWarningOnlyWhenMappingZeroWasEligible) {
    struct Case {
        std::uint32_t mask;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {0x1 | 0x4 | 0x40,
         {"Unable to bind VBO (1285). Geometry data will be streamed from host memory",
          // The index pack's last try (n = 1) has no eligible attribute.
          }},
        {0x4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        SmartPtr<MeshData> mesh = meshWithPositionsNormalsAndIndices();
        mesh->setMask(c.mask);
        device.gl.mBufferMemory = 0;
        renderer();
        // The device is shared by both cases, so the log of the first has to go before the second
        // one checks for calls.
        device.gl.clearCalls();
        LogCapture log;
        SmartPtr<GLVertexBuffer> buffer = GLVertexBuffer::fromMeshData(renderer(), *mesh);
        EXPECT_EQ(log.at(logging::LEVEL_WARNING), c.warnings);
        for (std::int32_t m : {0, 2, 6}) {
            const GLVertexAttribute* attribute = buffer->getGLAttribute(static_cast<geometry::AttributeMapping>(m));
            if ((c.mask & (1u << m)) == 0) {
                EXPECT_EQ(attribute, nullptr);
                continue;
            }
            ASSERT_NE(attribute, nullptr);
            EXPECT_EQ(attribute->getLocation(), GLVertexAttribute::LOCATION_HOST);
            // The host fallback points straight into the mesh's own storage and makes no copy, so
            // the mesh has to keep those bytes for as long as they are drawn from.
            EXPECT_EQ(attribute->getArrayPointer(), mesh->getAttribute(static_cast<geometry::AttributeMapping>(m)).getHostData());
        }
        // The name generated for a pack that fitted nothing must be deleted again.
        EXPECT_TRUE(device.gl.mBuffers.empty());
        // Binding 0 matters on this path above all: with a buffer object still bound, OpenGL would
        // take the host addresses as offsets into it.
        EXPECT_TRUE(device.gl.called("glBindBuffer(GL_ARRAY_BUFFER, 0)"));
        buffer->commit();
        // commit() promotes copied attributes. With every attribute in host memory it has nothing
        // to promote, and the buffer goes on reporting no device data.
        EXPECT_FALSE(buffer->hasDeviceData());
    }
}

TEST_F(GLVertexBufferTest, WithoutBufferObjectsOrNamesEveryPackWarnsOnceAndDrawsFromHostMemory) {
    for (bool noNames : {false, true}) {
        SCOPED_TRACE(noNames);
        // Each round has its own device, because missing entry points must be in place before
        // GLRenderer::create() looks at what is supported.
        norvo::testing::FakeDevice local;
        if (noNames) {
            local.gl.mNoBufferNames = true;
        } else {
            // Both the core and the ARB name are removed, so neither can supply the feature. In
            // the other round the feature is reported as supported, yet no buffer names are to be
            // had.
            local.gl.mMissingEntryPoints = {"glGenBuffers", "glGenBuffersARB"};
        }
        GLRenderer::create({0, 1}, {}, local.windowing, local.driver);
        auto& gl = static_cast<GLRenderer&>(*Renderer::getInstance());
        ASSERT_EQ(gl.getExtensions().isSupported(norvo::renderer::gl::kFeatureVertexBufferObject), noNames);
        SmartPtr<MeshData> mesh = meshWithPositionsNormalsAndIndices();
        LogCapture log;
        SmartPtr<GLVertexBuffer> buffer = GLVertexBuffer::fromMeshData(gl, *mesh);
        const std::string warning = "Can't create VBO. Vertex attributes will be streamed from host memory";
        // Two warnings for three attributes: one for the static vertex pack and one for the index
        // pack. The dynamic pack is empty for this mesh and says nothing.
        EXPECT_EQ(log.at(logging::LEVEL_WARNING), (std::vector<std::string>{warning, warning}));
        for (std::int32_t m : {0, 2, 6}) {
            const auto mapping = static_cast<geometry::AttributeMapping>(m);
            EXPECT_EQ(buffer->getGLAttribute(mapping)->getLocation(), GLVertexAttribute::LOCATION_HOST);
            EXPECT_EQ(buffer->getGLAttribute(mapping)->getArrayPointer(), mesh->getAttribute(mapping).getHostData());
        }
        // The buffer goes first, while its renderer still exists. The renderer is then shut down
        // before local, which it was created on, leaves scope at the end of the round.
        buffer.reset();
        Renderer::getInstance()->shutdown();
    }
}

TEST_F(GLVertexBufferTest, ABindingErrorWarnsTwiceButAStaleErrorIsDrainedFirst) {
    SmartPtr<MeshData> mesh = meshWithPositionsNormalsAndIndices();
    mesh->setMask(0x1);
    renderer();
    {
        // Raised before any buffer call, so it belongs to nothing that fromMeshData() does. If it
        // were still pending when the bind is checked, a good bind would look like a failed one.
        device.gl.raiseError(GL_INVALID_ENUM);
        LogCapture log;
        SmartPtr<GLVertexBuffer> buffer = GLVertexBuffer::fromMeshData(renderer(), *mesh);
        EXPECT_TRUE(log.at(logging::LEVEL_WARNING).empty());
        EXPECT_EQ(buffer->getGLAttribute(geometry::POSITION)->getLocation(), GLVertexAttribute::LOCATION_COPIED);
    }
    // From here on each glBindBuffer reports 1282, GL_INVALID_OPERATION.
    device.gl.mCallErrors["glBindBuffer"] = GL_INVALID_OPERATION;
    device.gl.clearCalls();
    LogCapture log;
    SmartPtr<GLVertexBuffer> buffer = GLVertexBuffer::fromMeshData(renderer(), *mesh);
    // The first warning comes from the bind itself, the second from giving up on the pack. Each
    // appears once, so a binding error is not retried with fewer mappings the way running out of
    // memory is.
    EXPECT_EQ(log.at(logging::LEVEL_WARNING),
              (std::vector<std::string>{"Error binding VBO (1282)",
                                        "Unable to bind VBO (1282). Geometry data will be streamed from host memory"}));
    EXPECT_EQ(buffer->getGLAttribute(geometry::POSITION)->getLocation(), GLVertexAttribute::LOCATION_HOST);
    // Object 1 went to the buffer in the block above, so the failed pack holds name 2. It has to
    // be given back even though no storage was allocated for it.
    EXPECT_TRUE(device.gl.called("glDeleteBuffers(1, 2)"));
    EXPECT_TRUE(device.gl.callsStartingWith("glBufferData").empty());
}

TEST_F(GLVertexBufferTest, AFailedCopyThrowsAndLeavesNoBufferBehind) {
    SmartPtr<MeshData> mesh = meshWithPositionsNormalsAndIndices();
    renderer();
    // Generating, binding and allocating still succeed. The error appears at the copy, when the
    // object exists and is bound, which is the state the cleanup has to undo.
    device.gl.mCallErrors["glBufferSubData"] = GL_INVALID_VALUE;
    // The placeholder lets the comparison below fail with a readable text if nothing is thrown.
    std::string message = "(no exception)";
    try {
        GLVertexBuffer::fromMeshData(renderer(), *mesh);
    } catch (const ::core::Exception& exception) {
        message = exception.getMessage();
    }
    EXPECT_EQ(message, "Unable to download attribute data to device VBO");
    // The exception leaves the caller without a GLVertexBuffer, so nothing could delete the object
    // later. It must be deleted and unbound before the exception gets out.
    EXPECT_TRUE(device.gl.mBuffers.empty());
    EXPECT_EQ(device.gl.boundBuffer(GL_ARRAY_BUFFER), 0u);
}

TEST_F(GLVertexBufferTest, LayoutsThatWouldReadPastTheHostBytesAreLeftOut) {
    struct Case {
        std::int32_t components, stride, format;
    };
    // Each row breaks one rule for the normals: stride 0, a stride of 8 that is shorter than three
    // 4-byte components, no components, five components where OpenGL takes at most four, and
    // format values on either side of the valid range.
    const Case cases[] = {{3, 0, 1}, {3, 8, 1}, {0, 12, 1}, {5, 20, 1}, {3, 12, 0}, {3, 12, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.components << " " << c.stride << " " << c.format);
        SmartPtr<MeshData> mesh = meshWithPositionsNormalsAndIndices();
        fill(mesh->getAttribute(geometry::NORMAL), 100, c.components, c.stride,
             static_cast<VertexAttribute::Format>(c.format), 9);
        renderer();
        device.gl.clearCalls();
        LogCapture log;
        SmartPtr<GLVertexBuffer> buffer = GLVertexBuffer::fromMeshData(renderer(), *mesh);
        EXPECT_EQ(buffer->getGLAttribute(geometry::NORMAL), nullptr);
        EXPECT_NE(buffer->getGLAttribute(geometry::POSITION), nullptr);
        // The positions are packed as if the normals were not in the mesh, 1200 bytes instead of
        // 2400, and the single warning is for the dropped attribute.
        EXPECT_TRUE(device.gl.called("glBufferData(GL_ARRAY_BUFFER, 1200, null, GL_STATIC_DRAW)"));
        EXPECT_EQ(log.at(logging::LEVEL_WARNING).size(), 1u);
    }
}

TEST_F(GLVertexBufferTest, DerivedBufferSharesUnskinnedAttributesAndCopiesThePrivateOnesIntoADynamicBuffer) {
    SmartPtr<MeshData> mesh = meshWithPositionsNormalsAndIndices();
    fill(mesh->getAttribute(geometry::TEXCOORD0), 100, 2, 8, VertexAttribute::FORMAT_FLOAT32, 5);
    // 0x100 is bit 8, the mapping of TEXCOORD0. It joins the static vertex pack, so the source
    // buffer still takes just objects 1 and 2.
    mesh->setMask(mesh->getMask() | 0x100);
    SmartPtr<GLVertexBuffer> source = GLVertexBuffer::fromMeshData(renderer(), *mesh);
    source->commit();
    device.gl.clearCalls();

    // The mask names the attributes that skinning will rewrite. These get private host copies and
    // a new object 3, allocated as dynamic although the source's are static, while mappings 6 and
    // 8 stay shared.
    SmartPtr<GLVertexBuffer> skinned = GLVertexBuffer::derivedFrom(renderer(), *source, 0x1 | 0x4);
    EXPECT_EQ(bufferCalls(), (std::vector<std::string>{
                                 "glGenBuffers(1)",
                                 "glBindBuffer(GL_ARRAY_BUFFER, 3)",
                                 "glBufferData(GL_ARRAY_BUFFER, 2400, null, GL_DYNAMIC_DRAW)",
                                 "glBufferSubData(GL_ARRAY_BUFFER, 0, 1200, ptr)",
                                 "glBufferSubData(GL_ARRAY_BUFFER, 1200, 1200, ptr)",
                                 "glBindBuffer(GL_ARRAY_BUFFER, 0)",
                             }));
    for (std::int32_t m : {0, 2}) {
        const auto mapping = static_cast<geometry::AttributeMapping>(m);
        const GLVertexAttribute* attribute = skinned->getGLAttribute(mapping);
        ASSERT_NE(attribute, source->getGLAttribute(mapping));
        EXPECT_TRUE(attribute->ownsHostCopy());
        // A private copy must not alias the mesh, or writing skinned vertices would overwrite the
        // original data that other users of the mesh rely on.
        EXPECT_NE(attribute->getHostData(), mesh->getAttribute(mapping).getHostData());
        EXPECT_EQ(std::vector<std::uint8_t>(attribute->getHostData(), attribute->getHostData() + 1200),
                  hostBytes(mesh->getAttribute(mapping)));
        EXPECT_EQ(attribute->getUsage(), VertexAttribute::USAGE_DYNAMIC);
        EXPECT_EQ(attribute->getBufferUsage(), GL_DYNAMIC_DRAW);
        EXPECT_EQ(attribute->getOwnerCount(), 1);
        EXPECT_EQ(attribute->getBufferObject(), 3u);
    }
    for (std::int32_t m : {6, 8}) {
        const auto mapping = static_cast<geometry::AttributeMapping>(m);
        // Sharing means the same GLVertexAttribute object in both buffers, counted by its owner
        // count, so a change made through one buffer is seen through the other.
        EXPECT_EQ(skinned->getGLAttribute(mapping), source->getGLAttribute(mapping));
        EXPECT_EQ(skinned->getGLAttribute(mapping)->getOwnerCount(), 2);
    }

    // The skinned buffer never deletes what it shares.
    device.gl.clearCalls();
    skinned.reset();
    // Object 3 belongs to the private attributes and is deleted with them. The shared attributes
    // just drop from two owners to one.
    EXPECT_EQ(bufferCalls(), std::vector<std::string>{"glDeleteBuffers(1, 3)"});
    EXPECT_EQ(source->getGLAttribute(geometry::TEXCOORD0)->getOwnerCount(), 1);
    device.gl.clearCalls();
    source.reset();
    // The source is now the last owner. Object 1 holds three attributes but is deleted once.
    EXPECT_EQ(bufferCalls(), (std::vector<std::string>{"glDeleteBuffers(1, 1)", "glDeleteBuffers(1, 2)"}));
    EXPECT_TRUE(device.gl.mBuffers.empty());
}

TEST_F(GLVertexBufferTest, UploadAttributeReplacesTheDeviceBytesAndKeepsTheBufferBound) {
    SmartPtr<MeshData> mesh = meshWithPositionsNormalsAndIndices();
    SmartPtr<GLVertexBuffer> source = GLVertexBuffer::fromMeshData(renderer(), *mesh);
    // With the mask 0x4 only the normals are private, so they sit at offset 0 of object 3 and not
    // at 1200 as in the source.
    SmartPtr<GLVertexBuffer> skinned = GLVertexBuffer::derivedFrom(renderer(), *source, 0x4);
    skinned->commit();
    GLVertexAttribute* normals = skinned->getGLAttribute(geometry::NORMAL);
    std::memset(normals->getHostData(), 0xEE, 1200);
    device.gl.clearCalls();
    skinned->uploadAttribute(geometry::NORMAL, *normals);
    // There is no closing bind to 0 as there is after packing: the upload leaves object 3 bound.
    EXPECT_EQ(bufferCalls(), (std::vector<std::string>{"glBindBuffer(GL_ARRAY_BUFFER, 3)",
                                                       "glBufferSubData(GL_ARRAY_BUFFER, 0, 1200, ptr)"}));
    EXPECT_EQ(deviceBytes(3, 0, 1200), std::vector<std::uint8_t>(1200, 0xEE));
    EXPECT_EQ(device.gl.boundBuffer(GL_ARRAY_BUFFER), 3u);

    // A source without host bytes leaves the device copy alone.
    norvo::renderer::BufferAttribute empty(geometry::NORMAL);
    // copyLayout() takes over the layout but no bytes, so the source looks complete while having
    // nothing to upload. The call must return before it even binds.
    empty.copyLayout(*normals);
    device.gl.clearCalls();
    skinned->uploadAttribute(geometry::NORMAL, empty);
    EXPECT_TRUE(bufferCalls().empty());
}

TEST_F(GLVertexBufferTest, ReleasedOrReallocatedMeshBytesAreNeverDrawnFrom) {
    SmartPtr<MeshData> mesh = meshWithPositionsNormalsAndIndices();
    mesh->getAttribute(geometry::NORMAL).setKeepHostData(false);
    // With no device memory the attributes stay in host memory, where a stale pointer into the
    // mesh would really be drawn from.
    device.gl.mBufferMemory = 0;
    SmartPtr<GLVertexBuffer> buffer = GLVertexBuffer::fromMeshData(renderer(), *mesh);
    GLVertexAttribute* normals = buffer->getGLAttribute(geometry::NORMAL);
    ASSERT_EQ(normals->getLocation(), GLVertexAttribute::LOCATION_HOST);
    ASSERT_TRUE(normals->isDrawable());
    // Growing from 100 to 1000 elements replaces the storage that the attribute pointed into. It
    // must notice and report null, since the old address may already be freed.
    mesh->getAttribute(geometry::NORMAL).setLength(1000);
    EXPECT_EQ(normals->getArrayPointer(), nullptr);
    EXPECT_FALSE(normals->isDrawable());
    // The buffer outlives its mesh data.
    GLVertexAttribute* positions = buffer->getGLAttribute(geometry::POSITION);
    mesh.reset();
    EXPECT_EQ(positions->getArrayPointer(), nullptr);
}

TEST_F(GLVertexBufferTest, RefreshRepacksWhatHasHostBytesKeepsTheDeviceCopyOfTheRestAndTakesANewVersion) {
    SmartPtr<MeshData> mesh = meshWithPositionsNormalsAndIndices();
    mesh->getAttribute(geometry::NORMAL).setKeepHostData(false);
    SmartPtr<GLVertexBuffer> buffer = GLVertexBuffer::fromMeshData(renderer(), *mesh);
    buffer->commit();
    // Only the normals were marked as not kept, so the returned mask is 0x4. It is passed to
    // forgetHostData() so that the vertex buffer lets go of the same bytes. This comes after
    // commit(), when the device copy can stand in for them.
    const std::uint32_t released = mesh->releaseHostData();
    ASSERT_EQ(released, 0x4u);
    buffer->forgetHostData(released);
    ASSERT_EQ(buffer->getGLAttribute(geometry::NORMAL)->getHostData(), nullptr);

    const std::uint32_t version = buffer->getVersion();
    device.gl.clearCalls();
    buffer->refresh(*mesh);
    EXPECT_NE(buffer->getVersion(), version);
    // Positions share their object with the normals, whose bytes exist only
    // on the device: that object stays, the positions are rewritten in place,
    // and no copy reads null host data.
    EXPECT_EQ(buffer->getGLAttribute(geometry::NORMAL)->getLocation(), GLVertexAttribute::LOCATION_DEVICE);
    EXPECT_EQ(buffer->getGLAttribute(geometry::NORMAL)->getLength(), 100);
    EXPECT_EQ(buffer->getGLAttribute(geometry::POSITION)->getLocation(), GLVertexAttribute::LOCATION_DEVICE);
    // Object 1 is neither deleted nor reallocated, as that would lose the normals at offset 1200.
    // The indices are alone in object 2 and have host bytes, so that object is replaced by object
    // 3.
    EXPECT_EQ(bufferCalls(), (std::vector<std::string>{
                                 "glBindBuffer(GL_ARRAY_BUFFER, 1)",
                                 "glBufferSubData(GL_ARRAY_BUFFER, 0, 1200, ptr)",
                                 "glBindBuffer(GL_ARRAY_BUFFER, 0)",
                                 "glDeleteBuffers(1, 2)",
                                 "glGenBuffers(1)",
                                 "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 3)",
                                 "glBufferData(GL_ELEMENT_ARRAY_BUFFER, 300, null, GL_STATIC_DRAW)",
                                 "glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, 300, ptr)",
                                 "glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0)",
                             }));
}

TEST_F(GLVertexBufferTest, ASharedAttributeThatChangedSizeIsPackedAnewOnRefresh) {
    SmartPtr<MeshData> mesh = meshWithPositionsNormalsAndIndices();
    SmartPtr<GLVertexBuffer> buffer = GLVertexBuffer::fromMeshData(renderer(), *mesh);
    buffer->commit();
    // A mask of 0 makes nothing private, so every attribute now has two owners.
    SmartPtr<GLVertexBuffer> skinned = GLVertexBuffer::derivedFrom(renderer(), *buffer, 0);
    // 50 x 12 = 600 bytes, half of the old size, so the positions no longer match their 1200-byte
    // place in object 1.
    fill(mesh->getAttribute(geometry::POSITION), 50, 3, 12, VertexAttribute::FORMAT_FLOAT32, 7);
    device.gl.clearCalls();
    buffer->refresh(*mesh);
    buffer->commit();
    const GLVertexAttribute* positions = buffer->getGLAttribute(geometry::POSITION);
    // The shared attribute is moved to the new object in place, not replaced in one buffer, so the
    // skinned buffer follows along without a refresh of its own.
    EXPECT_EQ(positions, skinned->getGLAttribute(geometry::POSITION));
    EXPECT_EQ(positions->getLocation(), GLVertexAttribute::LOCATION_DEVICE);
    EXPECT_EQ(positions->getBufferObject(), 3u);
    EXPECT_EQ(positions->getDeviceBytes(), 600u);
    EXPECT_EQ(deviceBytes(3, 0, 600), hostBytes(mesh->getAttribute(geometry::POSITION)));
    // The normals keep their place in the first object, shared with the skinned buffer.
    EXPECT_EQ(buffer->getGLAttribute(geometry::NORMAL)->getBufferObject(), 1u);
    EXPECT_EQ(deviceBytes(1, 1200, 1200), hostBytes(mesh->getAttribute(geometry::NORMAL)));
}

TEST_F(GLVertexBufferTest, AnAttributeThatBecameUndrawableIsDroppedWithItsOwnBufferObjectOnly) {
    SmartPtr<MeshData> mesh = meshWithPositionsNormalsAndIndices();
    SmartPtr<GLVertexBuffer> buffer = GLVertexBuffer::fromMeshData(renderer(), *mesh);
    buffer->commit();
    // Stride 0 for the normals and, below, a stride of 1 for 2-byte indices make both layouts
    // undrawable. Their mask bits stay set, so it is the layout that gets them dropped.
    fill(mesh->getAttribute(geometry::NORMAL), 100, 3, 0, VertexAttribute::FORMAT_FLOAT32, 1);
    fill(mesh->getAttribute(geometry::INDEX), 150, 1, 1, VertexAttribute::FORMAT_UINT16, 1);
    device.gl.clearCalls();
    buffer->refresh(*mesh);
    EXPECT_EQ(buffer->getAttribute(geometry::NORMAL), nullptr);
    EXPECT_EQ(buffer->getAttribute(geometry::INDEX), nullptr);
    // The indices' object goes with them; the positions, alone in object 1
    // now, are packed anew. No object is left behind.
    EXPECT_EQ(bufferCalls(), (std::vector<std::string>{"glDeleteBuffers(1, 2)", "glDeleteBuffers(1, 1)",
                                                       "glGenBuffers(1)", "glBindBuffer(GL_ARRAY_BUFFER, 3)",
                                                       "glBufferData(GL_ARRAY_BUFFER, 1200, null, GL_STATIC_DRAW)",
                                                       "glBufferSubData(GL_ARRAY_BUFFER, 0, 1200, ptr)",
                                                       "glBindBuffer(GL_ARRAY_BUFFER, 0)"}));
    EXPECT_EQ(device.gl.mBuffers.size(), 1u);
    EXPECT_EQ(buffer->getGLAttribute(geometry::POSITION)->getBufferObject(), 3u);
}

// Owners decide when an object is deleted. If the mesh attribute's own count were copied,
// resetting the buffer would leave owners that don't exist, and object 1 would not be deleted.
TEST_F(GLVertexBufferTest, OwnerCountStartsAtTheBuffersHoldingItNotAtTheStreamsNumber) {
    SmartPtr<MeshData> mesh = meshWithPositionsNormalsAndIndices();
    // What a stream's "ownerCount" may say.
    mesh->getAttribute(geometry::POSITION).addOwner();
    mesh->getAttribute(geometry::POSITION).addOwner();
    SmartPtr<GLVertexBuffer> buffer = GLVertexBuffer::fromMeshData(renderer(), *mesh);
    EXPECT_EQ(buffer->getGLAttribute(geometry::POSITION)->getOwnerCount(), 1);
    device.gl.clearCalls();
    buffer.reset();
    EXPECT_EQ(bufferCalls(), (std::vector<std::string>{"glDeleteBuffers(1, 1)", "glDeleteBuffers(1, 2)"}));
}

TEST_F(GLVertexBufferTest, ABufferOutlivingItsRendererDeletesNothingInAnotherContext) {
    SmartPtr<MeshData> mesh = meshWithPositionsNormalsAndIndices();
    SmartPtr<GLVertexBuffer> buffer = GLVertexBuffer::fromMeshData(renderer(), *mesh);
    // Buffer names mean something only within their context. Once the renderer is gone, deleting 1
    // or 2 could hit unrelated objects of whichever context is current, so the buffer must let
    // them go without a call.
    Renderer::getInstance()->shutdown();
    device.gl.clearCalls();
    buffer.reset();
    EXPECT_TRUE(bufferCalls().empty());
}

} // namespace

namespace {

// Every stored format goes to OpenGL with its own type.
TEST(GLVertexAttributeTest, EachFormatHasItsOpenGLType) {
    using F = VertexAttribute::Format;
    // The last two rows lie just outside the valid formats and map to 0, which is no OpenGL type.
    const std::pair<F, GLenum> rows[] = {
        {VertexAttribute::FORMAT_FLOAT32, GL_FLOAT}, {VertexAttribute::FORMAT_INT32, GL_INT},
        {VertexAttribute::FORMAT_UINT32, GL_UNSIGNED_INT}, {VertexAttribute::FORMAT_INT16, GL_SHORT},
        {VertexAttribute::FORMAT_UINT16, GL_UNSIGNED_SHORT}, {VertexAttribute::FORMAT_UINT8, GL_UNSIGNED_BYTE},
        {static_cast<F>(0), 0u}, {static_cast<F>(7), 0u},
    };
    for (const auto& [format, type] : rows) {
        EXPECT_EQ(GLVertexAttribute::glType(format), type) << static_cast<int>(format);
        GLVertexAttribute attribute(geometry::NORMAL);
        VertexAttribute source(geometry::NORMAL);
        // Out-of-range values are checked through glType() alone. For the rest the stride is the
        // tightly packed one, 3 x 4 = 12 for FORMAT_FLOAT32 or 3 x 2 = 6 for FORMAT_UINT16, and
        // copyLayout() has to arrive at the same type as glType().
        if (format >= VertexAttribute::FORMAT_FLOAT32 && format <= VertexAttribute::FORMAT_UINT8) {
            source.setLayout(4, 3, 3 * static_cast<std::int32_t>(norvo::renderer::BufferAttribute::elementSize(format)),
                             format);
            attribute.copyLayout(source);
            EXPECT_EQ(attribute.getGLType(), type) << static_cast<int>(format);
        }
    }
}

} // namespace
