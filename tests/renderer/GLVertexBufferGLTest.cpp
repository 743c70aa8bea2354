// Vertex buffers on the machine's real OpenGL: packed bytes read back from
// the buffer objects, and a mesh drawn from buffer objects and from host
// memory filling identical frame buffers. (Named to sort after
// GLRendererGLTest.cpp: see OffscreenRenderingGLTest.cpp.)

#include "geometry/AttributeValues.h"
#include "RealRendererTest.h"
#include "geometry/MeshData.h"
#include "renderer/FrameBuffer.h"
#include "renderer/RenderBuffer.h"
#include "renderer/gl/GLEntryPoints.h"
#include "renderer/gl/GLFrameBuffer.h"
#include "renderer/gl/GLVertexArrays.h"
#include "renderer/gl/GLVertexBuffer.h"
#include "texture/PixelFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::geometry::MeshData;
using norvo::geometry::VertexAttribute;
using norvo::renderer::FrameBuffer;
using norvo::renderer::RenderBuffer;
using norvo::renderer::gl::GLVertexAttribute;
using norvo::renderer::gl::GLVertexBuffer;
namespace geometry = norvo::geometry;

using norvo::testing::setValues;

// A quad in the middle of clip space with a different colour per corner.
// Storage 0x1 alone keeps every attribute out of buffer objects.
SmartPtr<MeshData> quad(std::uint32_t storage) {
    SmartPtr<MeshData> data(new MeshData);
    setValues<float>(data->getAttribute(geometry::POSITION), 3, VertexAttribute::FORMAT_FLOAT32,
                     {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0});
    setValues<std::uint8_t>(data->getAttribute(geometry::COLOR), 4, VertexAttribute::FORMAT_UINT8,
                            {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    setValues<std::uint16_t>(data->getAttribute(geometry::INDEX), 1, VertexAttribute::FORMAT_UINT16,
                             {0, 1, 2, 0, 2, 3});
    // All three attributes get the same storage, so a mesh is meant either for buffer objects as a
    // whole or for host memory as a whole, and draw() exercises one path at a time.
    for (auto mapping : {geometry::POSITION, geometry::COLOR, geometry::INDEX}) {
        data->getAttribute(mapping).setStorageMask(storage);
    }
    // One bit per mapping: 0x1 positions, 0x8 colours, 0x40 indices. GLVertexBuffer::fromMeshData
    // makes no attribute for a mapping whose bit is clear, so this mask must stay in step with the
    // attributes filled above.
    data->setMask(0x1 | 0x8 | 0x40);
    return data;
}

class GLVertexBufferGLTest : public norvo::testing::FramebufferRendererTest {
protected:
    void SetUp() override {
        FramebufferRendererTest::SetUp();
        // The null check keeps the extension query from dereferencing a renderer that the base
        // SetUp did not provide. A skip raised in SetUp also stops the test body from running, so
        // the bodies can use the buffer entry points without asking again.
        if (renderer != nullptr && !renderer->getExtensions().isSupported(norvo::renderer::gl::kFeatureVertexBufferObject)) {
            GTEST_SKIP() << "the driver offers no vertex-buffer objects";
        }
    }

    const norvo::renderer::gl::BufferObjectEntries& buffers() const {
        return renderer->getExtensions().entries().mBufferObjects;
    }

    // GetBufferSubData reads from whatever object is bound to the target, so the attribute's own
    // object is bound first. The read starts at the attribute's offset because several attributes
    // can share one object. The target is left at 0 afterwards.
    std::vector<std::uint8_t> readBack(const GLVertexAttribute& attribute) const {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(attribute.getByteSize()));
        buffers().BindBuffer(attribute.getTarget(), attribute.getBufferObject());
        buffers().GetBufferSubData(attribute.getTarget(), static_cast<GLintptr>(attribute.getOffset()),
                                   static_cast<GLsizeiptr>(bytes.size()), bytes.data());
        buffers().BindBuffer(attribute.getTarget(), 0);
        return bytes;
    }

    // The quad drawn into a fresh 32 x 32 frame buffer, read back as RGBA.
    std::vector<std::uint8_t> draw(GLVertexBuffer& buffer) const {
        SmartPtr<FrameBuffer> target = renderer->createFrameBuffer(32, 32);
        SmartPtr<RenderBuffer> color = renderer->createRenderBuffer(norvo::texture::BF_RGBA, 32, 32);
        target->attach(0, color.get());
        target->bind();
        EXPECT_EQ(target->validate(), FrameBuffer::kComplete);
        const auto& gl = this->gl();
        // Fixed-function state is pinned before drawing, so two calls of draw() can differ only in
        // where the vertices come from. A leftover scissor, blend or colour mask from earlier
        // rendering would otherwise change the pixels.
        gl.Disable(GL_LIGHTING);
        gl.Disable(GL_DEPTH_TEST);
        gl.Disable(GL_CULL_FACE);
        gl.Disable(GL_TEXTURE_2D);
        gl.ShadeModel(GL_FLAT);
        for (GLenum cap : {GL_SCISSOR_TEST, GL_ALPHA_TEST, GL_BLEND, GL_STENCIL_TEST, GL_FOG}) {
            gl.Disable(cap);
        }
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.Viewport(0, 0, 32, 32);
        // With identity matrices the positions are clip coordinates already. In a 32-pixel
        // viewport -0.5 maps to (-0.5 + 1) / 2 * 32 = 8 and 0.5 maps to 24, so the quad covers
        // pixels 8 to 23 in both directions.
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadIdentity();
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadIdentity();
        // Alpha is cleared to 0 while the quad's colours all have alpha 255, so an untouched pixel
        // can't be mistaken for a drawn one.
        gl.ClearColor(0, 0, 0, 0);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        norvo::renderer::gl::setUpVertexArrays(*renderer, &buffer, nullptr);
        const GLVertexAttribute& indices = *buffer.getGLAttribute(geometry::INDEX);
        // getArrayPointer() gives a byte offset for indices in a buffer object and a real address
        // for indices in host memory. OpenGL tells the two apart by whether an element array
        // buffer is bound, so the same call serves both paths.
        gl.DrawElements(GL_TRIANGLES, 6, indices.getGLType(), indices.getArrayPointer());
        std::vector<std::uint8_t> pixels(32 * 32 * 4);
        // The pixels must be fetched while the target is still bound. A row is 32 * 4 = 128 bytes,
        // a multiple of the default pack alignment of 4, so no padding enters the vector.
        gl.ReadPixels(0, 0, 32, 32, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        norvo::renderer::gl::setUpVertexArrays(*renderer, nullptr, &buffer);
        // A buffer left bound would make OpenGL take the next draw's host addresses for offsets
        // into it. That matters here because the device draw comes right before the host draw.
        buffers().BindBuffer(GL_ARRAY_BUFFER, 0);
        buffers().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        gl.ShadeModel(GL_SMOOTH);
        renderer->getDefaultFrameBuffer()->bind();
        EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        return pixels;
    }
};

// 300 floats make 100 vertices of three components, 1200 bytes per attribute. Positions and
// normals should therefore share one object with the normals starting at byte 1200. Dividing by 7
// gives the normals fractional values, so their bytes differ from those of the positions.
TEST_F(GLVertexBufferGLTest, PackedAttributesReadBackFromTheirOffsets) {
    SmartPtr<MeshData> data(new MeshData);
    std::vector<float> positions(300);
    std::vector<float> normals(300);
    for (std::size_t i = 0; i < 300; ++i) {
        positions[i] = static_cast<float>(i);
        normals[i] = -static_cast<float>(i) / 7.0f;
    }
    setValues(data->getAttribute(geometry::POSITION), 3, VertexAttribute::FORMAT_FLOAT32, positions);
    setValues(data->getAttribute(geometry::NORMAL), 3, VertexAttribute::FORMAT_FLOAT32, normals);
    setValues<std::uint32_t>(data->getAttribute(geometry::INDEX), 1, VertexAttribute::FORMAT_UINT32, {7, 8, 9, 99});
    data->setMask(0x1 | 0x4 | 0x40);
    SmartPtr<GLVertexBuffer> buffer = GLVertexBuffer::fromMeshData(*renderer, *data);
    buffer->commit();

    const GLVertexAttribute& p = *buffer->getGLAttribute(geometry::POSITION);
    const GLVertexAttribute& n = *buffer->getGLAttribute(geometry::NORMAL);
    const GLVertexAttribute& i = *buffer->getGLAttribute(geometry::INDEX);
    ASSERT_EQ(p.getLocation(), GLVertexAttribute::LOCATION_DEVICE);
    EXPECT_EQ(p.getBufferObject(), n.getBufferObject());
    EXPECT_NE(i.getBufferObject(), p.getBufferObject());
    EXPECT_EQ(n.getOffset(), 1200u);
    for (const GLVertexAttribute* attribute : {&p, &n, &i}) {
        const VertexAttribute& source = data->getAttribute(attribute->getMapping());
        EXPECT_EQ(readBack(*attribute),
                  std::vector<std::uint8_t>(source.getHostData(), source.getHostData() + source.getHostDataSize()))
            << attribute->getMapping();
    }
    EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLVertexBufferGLTest, BufferObjectsAndHostMemoryDrawTheSamePixels) {
    SmartPtr<MeshData> onDevice = quad(VertexAttribute::STORAGE_HARDWARE | VertexAttribute::STORAGE_KEEP_HOST);
    SmartPtr<MeshData> onHost = quad(VertexAttribute::STORAGE_KEEP_HOST);
    SmartPtr<GLVertexBuffer> device = GLVertexBuffer::fromMeshData(*renderer, *onDevice);
    SmartPtr<GLVertexBuffer> host = GLVertexBuffer::fromMeshData(*renderer, *onHost);
    device->commit();
    host->commit();
    // These two checks give the pixel comparison its meaning: if both buffers had ended up in the
    // same location, equal images would prove nothing about the other path.
    ASSERT_EQ(device->getGLAttribute(geometry::POSITION)->getLocation(), GLVertexAttribute::LOCATION_DEVICE);
    ASSERT_EQ(host->getGLAttribute(geometry::POSITION)->getLocation(), GLVertexAttribute::LOCATION_HOST);

    const std::vector<std::uint8_t> fromDevice = draw(*device);
    const std::vector<std::uint8_t> fromHost = draw(*host);
    EXPECT_EQ(fromDevice, fromHost);
    // The corners of the frame stay clear.
    const auto at = [&](int x, int y) {
        const std::size_t o = static_cast<std::size_t>((y * 32 + x) * 4);
        return std::vector<int>{fromDevice[o], fromDevice[o + 1], fromDevice[o + 2], fromDevice[o + 3]};
    };
    EXPECT_EQ(at(1, 1), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(at(30, 30), (std::vector<int>{0, 0, 0, 0}));
    // Flat shading: each triangle takes its last vertex's colour, blue for
    // (0, 1, 2) below the diagonal and white for (0, 2, 3) above it.
    EXPECT_EQ(at(20, 12), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(at(12, 20), (std::vector<int>{255, 255, 255, 255}));
}

} // namespace
