// Builds a small scene in code (a node holding a textured, lit square, a
// light and a camera), writes it as an object-stream file, reads it back,
// draws it off-screen and writes the picture as a PNG file. Prints the
// colours of a few pixels of the picture, so that a script can check them.
//
//   norvo-draw OUTPUT-FOLDER
//
// writes OUTPUT-FOLDER/square.png (the texture), square.norvo (the scene)
// and picture.png (what was drawn). Exit status 0 drawn, 1 failed, 77 no
// display to draw on.

#include "core/Exception.h"
#include "core/Logger.h"
#include "geometry/TriangleMeshData.h"
#include "model/Mesh.h"
#include "model/RenderFrame.h"
#include "object/FileStream.h"
#include "object/Serializer.h"
#include "os/Images.h"
#include "os/Windowing.h"
#include "renderer/FrameBuffer.h"
#include "renderer/RenderBuffer.h"
#include "renderer/gl/GLFeature.h"
#include "renderer/gl/GLRenderer.h"
#include "scene/Camera.h"
#include "scene/FX.h"
#include "scene/Node.h"
#include "scene/Transform.h"
#include "scene/properties/MaterialProperty.h"
#include "scene/properties/TextureProperty.h"
#include "shading/StandardMaterial.h"
#include "texture/PixelFormat.h"
#include "texture/PngTextureResolver.h"
#include "texture/Stage.h"
#include "texture/Texture.h"
#include "texture/TexturePool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

using ::core::SmartPtr;
namespace fs = std::filesystem;
namespace geometry = norvo::geometry;
namespace renderer = norvo::renderer;
namespace scene = norvo::scene;
namespace texture = norvo::texture;

constexpr std::uint32_t kWidth = 160;
constexpr std::uint32_t kHeight = 120;

// An 8 x 8 texture in four 4 x 4 blocks: red top left, green top right,
// blue bottom left, white bottom right (top row first, as PNG files hold it).
bool writeTexture(const fs::path& path) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool top = y < 4;
            const bool left = x < 4;
            const std::uint8_t red = (top && left) || (!top && !left) ? 255 : 0;
            const std::uint8_t green = (top && !left) || (!top && !left) ? 255 : 0;
            const std::uint8_t blue = !top ? 255 : 0;
            pixels.insert(pixels.end(), {red, green, blue});
        }
    }
    std::string error;
    if (!norvo::os::Images::instance().writePng(path.string(), {pixels.data(), 8, 8, 24, 3}, error)) {
        std::fprintf(stderr, "norvo-draw: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Values tightly packed into a vertex attribute.
template <typename T>
void fill(geometry::VertexAttribute& attribute, std::int32_t components, geometry::VertexAttribute::Format format,
          const std::vector<T>& values) {
    const auto length = static_cast<std::int32_t>(values.size()) / components;
    attribute.setLayout(length, components, static_cast<std::int32_t>(sizeof(T)) * components, format);
    std::memcpy(attribute.getHostData(), values.data(), values.size() * sizeof(T));
}

// The scene: a 2 x 2 square at the origin facing +z, a light and a camera
// on the +z axis looking at it.
SmartPtr<scene::Node> buildScene() {
    SmartPtr<scene::Node> root(new scene::Node("draw.scene"));

    SmartPtr<geometry::TriangleMeshData> data(new geometry::TriangleMeshData);
    using Format = geometry::VertexAttribute::Format;
    fill<float>(data->getAttribute(geometry::POSITION), 3, Format::FORMAT_FLOAT32,
                {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});
    fill<float>(data->getAttribute(geometry::NORMAL), 3, Format::FORMAT_FLOAT32,
                {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
    // t = 0 is the bottom edge of the image.
    fill<float>(data->getAttribute(geometry::TEXCOORD0), 2, Format::FORMAT_FLOAT32, {0, 0, 1, 0, 1, 1, 0, 1});
    fill<std::uint16_t>(data->getAttribute(geometry::INDEX), 1, Format::FORMAT_UINT16, {0, 1, 2, 0, 2, 3});
    data->setMask(geometry::attributeMask(geometry::POSITION) | geometry::attributeMask(geometry::NORMAL) |
                  geometry::attributeMask(geometry::TEXCOORD0) | geometry::attributeMask(geometry::INDEX));
    data->setVertexCount(4);
    data->setActiveVertexCount(4);
    data->setIndexCount(6);
    data->setActiveIndexCount(6);

    SmartPtr<scene::Mesh> square(new scene::Mesh("draw.square"));
    square->setMeshData(data.get());
    square->setRangeValues({0, 6, 6, 0, 0});
    square->setMaterial(SmartPtr<renderer::Material>(new renderer::StandardMaterial).get());
    // Lit white with no ambient or specular part: the light facing the
    // square shows the texture's colours as they are.
    auto* colours = new scene::properties::MaterialProperty("draw.square.material");
    for (int c = 0; c < 3; ++c) {
        colours->mAmbient[c] = 0.0f;
        colours->mDiffuse[c] = 1.0f;
        colours->mSpecular[c] = 0.0f;
    }
    square->setProperty(colours);
    // The texture is named here and found by the PNG resolver when drawn.
    SmartPtr<texture::Texture> image(new texture::Texture("square.png"));
    image->setFiltering(texture::Texture::kFilteringLinear);
    auto* textures = new scene::properties::TextureProperty("draw.square.textures");
    textures->getStage(0)->setTexture(image.get());
    square->setProperty(textures);
    root->attachChild(square.get());

    // Lights shine, and cameras look, along their local +z.
    SmartPtr<scene::FX> light(new scene::FX("draw.light", scene::Effect::KIND_DIRECTIONAL));
    light->setLocalTransform(scene::makeLookAt({0, 0, 5}, {0, 0, 0}));
    root->attachChild(light.get());
    light->addTarget(*root);

    SmartPtr<scene::Camera> camera(new scene::Camera("draw.camera"));
    camera->setPerspective(60.0f, static_cast<float>(kWidth) / static_cast<float>(kHeight), 1.0f, 100.0f);
    camera->setLocalTransform(scene::makeLookAt({0, 0, 4}, {0, 0, 0}));
    root->attachChild(camera.get());
    return root;
}

void writeScene(const scene::Node& root, const fs::path& path) {
    const SmartPtr<norvo::core::Serializer> serializer = norvo::core::Serializer::withRegisteredFactories();
    norvo::stream::FileStream file(path, norvo::stream::FileStream::Mode::WRITE);
    norvo::core::writeObject(*serializer, &root, file, true);
}

// The file's one record, a node. The serializer (and the file) may go: the
// node holds what it read.
SmartPtr<scene::Node> readScene(const fs::path& path) {
    norvo::stream::FileStream file(path, norvo::stream::FileStream::Mode::READ);
    const SmartPtr<norvo::core::Serializer> serializer = norvo::core::Serializer::withRegisteredFactories();
    SmartPtr<scene::Node> root(
        dynamic_cast<scene::Node*>(norvo::core::readObject(*serializer, scene::Node::sType, nullptr, file)));
    if (root == nullptr) {
        throw ::core::Exception("'%s' holds no node", path.string().c_str());
    }
    return root;
}

// The frames below a node, depth first: the meshes to draw and the camera.
void collect(scene::Frame& frame, std::vector<scene::Mesh*>& meshes, scene::Camera*& camera) {
    if (auto* mesh = dynamic_cast<scene::Mesh*>(&frame)) {
        meshes.push_back(mesh);
    } else if (auto* found = dynamic_cast<scene::Camera*>(&frame); found != nullptr && camera == nullptr) {
        camera = found;
    }
    if (const scene::Node* node = frame.asNode()) {
        for (const auto& child : node->getChildren()) {
            collect(*child, meshes, camera);
        }
    }
}

int draw(const fs::path& folder) {
    // The engine writes its warnings (the renderer's capability lines among
    // them) to the error stream; only its errors matter here.
    logging::Logger& log = logging::engineLog();
    log.setLevelMask(log.getLevelMask() & ~(logging::LEVEL_WARNING | logging::LEVEL_INFO | logging::LEVEL_DEBUG));
    if (!writeTexture(folder / "square.png")) {
        return 1;
    }
    // The renderer first: materials read from a file need an initialised one.
    renderer::RenderThreadInfo thread{};
    thread.mRenderThreadId = norvo::os::Windowing::instance().currentThreadId();
    try {
        renderer::gl::GLRenderer::create(thread, renderer::RendererSettings{});
    } catch (const ::core::Exception& exception) {
        std::fprintf(stderr, "norvo-draw: no OpenGL renderer: %s\n", exception.getMessage().c_str());
        return 77;
    }
    auto& gl = static_cast<renderer::gl::GLRenderer&>(*renderer::Renderer::getInstance());
    // Shut down last, when everything that holds its objects is gone.
    struct Shutdown {
        ~Shutdown() {
            if (renderer::Renderer* instance = renderer::Renderer::getInstance()) {
                instance->shutdown();
            }
        }
    } shutdown;
    if (!gl.getExtensions().isSupported(renderer::gl::kFeatureFramebufferObject)) {
        std::fprintf(stderr, "norvo-draw: the OpenGL driver has no frame-buffer objects\n");
        return 1;
    }
    // Textures named in scenes are looked up as PNG files in these folders.
    const SmartPtr<texture::PngTextureResolver> resolver(new texture::PngTextureResolver({folder}));
    texture::TexturePool::getInstance()->addResolver(resolver.get());
    struct RemoveResolver {
        texture::PngTextureResolver* mResolver;
        ~RemoveResolver() { texture::TexturePool::getInstance()->removeResolver(mResolver); }
    } removeResolver{resolver.get()};

    const fs::path sceneFile = folder / "square.norvo";
    writeScene(*buildScene(), sceneFile);
    const SmartPtr<scene::Node> root = readScene(sceneFile);
    scene::FrameRequest request;
    request.mRoots = {root.get()};
    collect(*root, request.mMeshes, request.mCamera);

    // An off-screen target of the picture's size: colour and depth.
    const SmartPtr<renderer::FrameBuffer> target = gl.createFrameBuffer(kWidth, kHeight);
    const SmartPtr<renderer::RenderBuffer> colour = gl.createRenderBuffer(texture::BF_RGBA, kWidth, kHeight);
    const SmartPtr<renderer::RenderBuffer> depth = gl.createRenderBuffer(texture::BF_DEPTH24, kWidth, kHeight);
    target->bind();
    target->attach(0, colour.get());
    target->attach(renderer::FrameBuffer::kDepthAttachment, depth.get());
    if (target->validate() != renderer::FrameBuffer::kComplete) {
        target->unbind();
        std::fprintf(stderr, "norvo-draw: the off-screen frame buffer is not complete\n");
        return 1;
    }
    request.mClearColor = {0.0f, 0.0f, 0.0f, 1.0f};
    request.mReadPixels = true;
    request.mPresent = false;
    const scene::FrameResult frame = scene::renderFrame(gl, request);
    target->unbind();
    gl.setCamera(nullptr);
    for (const auto& failure : frame.mFailures) {
        std::fprintf(stderr, "norvo-draw: mesh '%s' not drawn: %s\n", failure.mMesh->getName().c_str(),
                     failure.mMessage.c_str());
    }
    if (frame.mDrawn.size() != 1) {
        std::fprintf(stderr, "norvo-draw: drew %zu meshes, expected 1\n", frame.mDrawn.size());
        return 1;
    }

    const renderer::PixelImage& image = frame.mImage;
    std::string error;
    const norvo::os::ImageRows rows{image.mPixels.data(), static_cast<std::int32_t>(image.mWidth),
                                    static_cast<std::int32_t>(image.mHeight),
                                    static_cast<std::int64_t>(image.rowBytes()), 4};
    if (!norvo::os::Images::instance().writePng((folder / "picture.png").string(), rows, error)) {
        std::fprintf(stderr, "norvo-draw: %s\n", error.c_str());
        return 1;
    }
    // The square spans x 44..115 and y 24..95 of the 160 x 120 picture.
    const std::uint32_t probes[][2] = {{60, 40}, {100, 40}, {60, 80}, {100, 80}, {5, 5}, {150, 110}};
    for (const auto& probe : probes) {
        std::printf("%u,%u %08X\n", probe[0], probe[1], image.rgba(probe[0], probe[1]));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: norvo-draw OUTPUT-FOLDER\n");
        return 1;
    }
#if !defined(_WIN32)
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::fprintf(stderr, "norvo-draw: no display to draw on\n");
        return 77;
    }
#endif
    try {
        return draw(argv[1]);
    } catch (const ::core::Exception& exception) {
        std::fprintf(stderr, "norvo-draw: %s\n", exception.getMessage().c_str());
        return 1;
    }
}
