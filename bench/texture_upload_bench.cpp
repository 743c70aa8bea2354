// Uploading a 1024 x 1024 BF_RGBA texture without mip-maps through
// GLTextureData against a raw glTexImage2D of the same bytes into a fresh
// texture object. Both replace the previous iteration's object and wait for
// OpenGL to finish. Target: the upload costs at most 1.1 times the raw call
// (no extra copy of the pixels). Needs a display (Xvfb or a desktop).

#include "BenchRatio.h"
#include "BenchRenderer.h"
#include "core/SmartPtr.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLTextureData.h"
#include "texture/BitMap.h"
#include "texture/PixelFormat.h"
#include "texture/Surface.h"
#include "texture/Texture.h"

#include <cstdlib>

namespace {

using ::core::SmartPtr;
using norvo::renderer::Renderer;
using norvo::renderer::gl::GLRenderer;
using norvo::texture::Surface;
using norvo::texture::Texture;

constexpr std::int32_t kSize = 1024;

// The renderer both benchmarks share; null (and the benchmark skipped) without a display.
GLRenderer* renderer(benchmark::State& state) {
    return norvo::bench::sharedRenderer(state, "texture uploads");
}

// The texture both upload: its pixels stay in host memory across uploads.
SmartPtr<Texture> makeTexture() {
    SmartPtr<Texture> texture(new Texture("bench.texture"));
    texture->setFormat(norvo::texture::BF_RGBA);
    texture->setExtents(kSize, kSize, 1);
    texture->setMipMap(false);
    texture->setKeepHostData(true);
    auto* surface = new Surface(kSize, norvo::texture::BF_RGBA, kSize);
    norvo::texture::BitMap* bitmap = surface->getFirstBitMap();
    std::uint8_t* pixels = bitmap != nullptr ? bitmap->getData() : nullptr;
    for (std::size_t i = 0; pixels != nullptr && i < bitmap->getDataSize(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    texture->addSurface(surface);
    return texture;
}

void BM_GLTextureDataUpload(benchmark::State& state) {
    GLRenderer* gl = renderer(state);
    if (gl == nullptr) {
        return;
    }
    SmartPtr<Texture> texture = makeTexture();
    for (auto _ : state) {
        // Replacing the renderer data deletes the previous texture object.
        gl->createTextureData(*texture);
        gl->gl().Finish();
    }
    texture->setTextureData(nullptr);
    state.SetBytesProcessed(state.iterations() * kSize * kSize * 4);
}
BENCHMARK(BM_GLTextureDataUpload)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_RawTexImage2D(benchmark::State& state) {
    GLRenderer* renderer = ::renderer(state);
    if (renderer == nullptr) {
        return;
    }
    const norvo::renderer::gl::GLDispatch& gl = renderer->gl();
    SmartPtr<Texture> texture = makeTexture();
    const std::uint8_t* pixels = texture->getFirstBitMap()->getData();
    GLuint previous = 0;
    for (auto _ : state) {
        GLuint name = 0;
        gl.GenTextures(1, &name);
        gl.BindTexture(GL_TEXTURE_2D, name);
        gl.TexImage2D(GL_TEXTURE_2D, 0, 4, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        gl.BindTexture(GL_TEXTURE_2D, 0);
        if (previous != 0) {
            gl.DeleteTextures(1, &previous);
        }
        previous = name;
        gl.Finish();
    }
    gl.DeleteTextures(1, &previous);
    state.SetBytesProcessed(state.iterations() * kSize * kSize * 4);
}
BENCHMARK(BM_RawTexImage2D)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    const int result = norvo::bench::runWithRatios(argc, argv, {{"BM_GLTextureDataUpload", "BM_RawTexImage2D", 1.1}});
    if (Renderer::getInstance() != nullptr) {
        Renderer::getInstance()->shutdown();
    }
    return result;
}
