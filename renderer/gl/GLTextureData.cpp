/*
 * Turns a texture's surfaces and bitmaps into one OpenGL texture object and accounts for its
 * memory. Construction reserves budget, makes and binds the name, sends the images, sets the
 * sampling state and puts the old binding back. Images pass through upload(), which settles
 * extents and alignment in an Image and hands it to a helper chosen by the texture's format. The
 * helpers rely on the object being bound to mTarget and on old OpenGL errors having been drained,
 * because checkError() turns a pending error into a TextureException. A target of 0 means a
 * texture kind that OpenGL has no target for.
 */
#include "renderer/gl/GLTextureData.h"

#include "core/Logger.h"
#include "os/GLU.h"
#include "renderer/Renderer.h"
#include "renderer/TextureBudget.h"
#include "renderer/gl/GLFeature.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLTextureFormats.h"
#include "renderer/gl/GLTextureStorage.h"
#include "texture/BitMap.h"
#include "texture/Surface.h"
#include "texture/Texture.h"
#include "texture/TextureException.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <string>
#include <vector>

namespace norvo::renderer::gl {

NORVO_DEFINE_TYPE(GLTextureData, "GLTextureData", &TextureData::sType)

using texture::BitMap;
using texture::Surface;
using texture::Texture;
using texture::TextureException;

namespace {

// Remembers what a target has bound and binds it back, also when an upload
// throws, so that the state set's mirror of the bindings stays true.
class BindingGuard {
public:
    // For target 0 nothing is queried: bindingOfTarget gives 0 for it, which is no valid query,
    // and restore() skips that target as well.
    BindingGuard(const GLDispatch& gl, GLenum target) : mGL(gl), mTarget(target) {
        if (mTarget != 0) {
            mGL.GetIntegerv(bindingOfTarget(mTarget), &mPrevious);
        }
    }
    // A copy would bind the old texture a second time when it is destroyed, possibly over a
    // binding made in between.
    BindingGuard(const BindingGuard&) = delete;
    BindingGuard& operator=(const BindingGuard&) = delete;
    ~BindingGuard() { restore(); }

    // Works once: the constructor of GLTextureData calls it by hand, and the destructor's later
    // call then finds mRestored set and does nothing.
    void restore() {
        if (mTarget != 0 && !mRestored) {
            mRestored = true;
            mGL.BindTexture(mTarget, static_cast<GLuint>(mPrevious));
        }
    }

private:
    const GLDispatch& mGL;
    GLenum mTarget;
    GLint mPrevious = 0;
    bool mRestored = false;
};

// Errors left by someone else would be taken for the upload's own.
void drainErrors(const GLDispatch& gl) {
    // The bound keeps the loop finite when GetError never comes back clean, as can happen without
    // a current context.
    for (int i = 0; i < 16 && gl.GetError() != GL_NO_ERROR; ++i) {
    }
}

// Negative extents count as 0. A plain cast would turn -1 into 2^64 - 1 and ruin the size sums
// built on it.
std::uint64_t positive(std::int32_t value) {
    return value > 0 ? static_cast<std::uint64_t>(value) : 0u;
}

// GL_HALF_FLOAT as a pixel type: OpenGL 3.0, or the ARB or NV extension.
bool hasHalfFloatPixels(const GLExtensions& extensions) {
    if (extensions.getVersion() >= packVersion(3, 0)) {
        return true;
    }
    // Split by hand: a string stream would link the C++ locale into every
    // program, the checker included.
    const std::string_view text = extensions.getExtensionText();
    std::size_t start = 0;
    while (start < text.size()) {
        // After the last name find() returns npos, which min() cuts to the text's length. "A B"
        // gives "A" from 0 to 1, then "B" from 2 to 3, and start = 4 ends the loop. Whole names
        // are compared, so a longer name that merely contains one of the two does not match.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view name = text.substr(start, end - start);
        if (name == "GL_ARB_half_float_pixel" || name == "GL_NV_half_float") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

// One upload's parameters: extents, pixels and the unpack alignment.
struct GLTextureData::Image {
    // -1 asks for a mip-map chain built from the one image; 0 and above name the level to fill.
    std::int32_t level;
    std::int32_t width;
    std::int32_t height;
    std::int32_t depth;
    // The bitmap's own format, or the texture's when there is no bitmap. It only supplies the
    // component count of 8-bit uploads; the upload path and the pixel format follow the texture's
    // format.
    std::int32_t bitmapFormat;
    const void* data;
    std::uint64_t dataSize;
    GLint alignment;

    // The pixels when they hold all that a call reading `bytesPerPixel`
    // bytes per pixel (over `layers` images) takes; otherwise null, so the
    // call only allocates storage. OpenGL reads unchecked.
    const void* pixelsFor(std::uint32_t bytesPerPixel, std::int32_t rows, std::int32_t layers) const {
        if (data == nullptr) {
            return nullptr;
        }
        const auto align = static_cast<std::uint64_t>(alignment);
        const std::uint64_t row = positive(width) * bytesPerPixel;
        // Rounds the row up to the alignment, as OpenGL does when it steps from row to row: 15
        // bytes at alignment 4 give (15 + 3) / 4 * 4 = 16.
        const std::uint64_t stride = (row + align - 1) / align * align;
        const std::uint64_t needed = stride * positive(rows) * positive(layers);
        if (dataSize < needed) {
            logging::engineLog().warning(
                "Bitmap data of %llu bytes is shorter than the %llu bytes the upload reads: allocating storage only",
                static_cast<unsigned long long>(dataSize), static_cast<unsigned long long>(needed));
            return nullptr;
        }
        return data;
    }
};

GLTextureData::GLTextureData(Texture& texture, GLRenderer& renderer)
    : TextureData(&renderer), mRenderer(&renderer), mTexture(&texture) {
    const GLDispatch& gl = renderer.gl();
    mTarget = targetOfMode(texture.getMode());
    // Stays outside the try block: a refusal throws while mBudgetBytes is still 0 and no texture
    // name exists, so there is nothing to undo.
    reserveBudget();
    drainErrors(gl);
    gl.GenTextures(1, &mTextureObject);
    BindingGuard binding(gl, mTarget);
    // The destructor does not run for an object whose constructor throws, so the handler has to
    // delete the name and return the budget itself.
    try {
        if (mTarget != 0) {
            gl.BindTexture(mTarget, mTextureObject);
            gl.TexParameteri(mTarget, GL_TEXTURE_BASE_LEVEL, 0);
        }
        uploadImages();
        setSamplingParameters();
    } catch (...) {
        // Nothing half-made stays behind: not the binding, not the name.
        binding.restore();
        gl.DeleteTextures(1, &mTextureObject);
        mTextureObject = 0;
        TextureBudget::instance().release(mBudgetBytes);
        mBudgetBytes = 0;
        throw;
    }
    binding.restore();

    texture.computeMemorySize();
    // Kept as a snapshot, so that the destructor subtracts this very number without asking the
    // texture again.
    mSize = texture.getMemorySize();
    // Comes after the uploads and the sampling state, so a failed construction has not released
    // the texture's host data.
    if (!texture.getKeepHostData()) {
        texture.releaseHostData();
    }
}

// The budget goes back first, whatever becomes of the OpenGL name: it is counted for the process
// and not for a context.
GLTextureData::~GLTextureData() {
    TextureBudget::instance().release(mBudgetBytes);
    if (mTextureObject == 0) {
        return;
    }
    logging::Logger& log = logging::engineLog();
    GLRenderer* renderer = liveRenderer();
    if (renderer == nullptr) {
        // The name belongs to a context that is gone: never delete it in
        // another. A newer renderer replacing such data is routine (pool
        // textures outlive renderers) and says nothing.
        if (Renderer::peekInstance() == nullptr) {
            log.warning("Renderer instance has been deleted. Unable to cleanly destroy GLTextureData!");
        }
        return;
    }
    renderer->gl().DeleteTextures(1, &mTextureObject);
    mTextureObject = 0;
    const std::uint32_t total = renderer->getTextureMemory();
    // The counter is unsigned. With a total of 100 and a size of 150 the subtraction would wrap to
    // nearly 2^32, so the total is set to 0 instead.
    if (total < mSize) {
        log.warning("Unregistering too much textures!?!");
        renderer->setTextureMemory(0);
    } else {
        renderer->setTextureMemory(total - mSize);
    }
}

void GLTextureData::reserveBudget() {
    // Before any storage is made: extents from a file are only numbers.
    const std::uint64_t bytes = storageBytesOf(*mTexture);
    TextureBudget& budget = TextureBudget::instance();
    if (!budget.reserve(bytes)) {
        // The shifts turn bytes into KiB (10 bits) and MiB (20 bits), rounding down: 3145728 bytes
        // are reported as 3072 KiB.
        throw TextureException("Texture '%s' needs %llu KiB of texture memory, more than the %llu KiB left of the "
                               "texture budget of %llu MiB",
                               mTexture->getName().c_str(), static_cast<unsigned long long>(bytes >> 10),
                               static_cast<unsigned long long>(budget.remaining() >> 10),
                               static_cast<unsigned long long>(budget.limit() >> 20));
    }
    // Set only once the reservation has succeeded, so a later release gives back exactly what was
    // taken.
    mBudgetBytes = bytes;
}

GLRenderer* GLTextureData::liveRenderer() const {
    // The serial, not the address: a new renderer may live where the old one did.
    return isOfCurrentRenderer() ? mRenderer : nullptr;
}

bool GLTextureData::uploadLevel(std::int32_t level) {
    // Has to come before any upload: the helpers use mRenderer directly, and that pointer may
    // outlive the renderer it points to.
    GLRenderer* renderer = liveRenderer();
    if (level < 0 || renderer == nullptr || mTextureObject == 0 || mTarget == 0) {
        return false;
    }
    const GLDispatch& gl = renderer->gl();
    drainErrors(gl);
    BindingGuard binding(gl, mTarget);
    gl.BindTexture(mTarget, mTextureObject);
    bool everySurface = true;
    const auto index = static_cast<std::size_t>(level);
    for (const auto& surface : mTexture->getSurfaces()) {
        // A surface that is short of bitmaps is skipped and the rest are still sent. If one of six
        // cube faces has three bitmaps and the others four, level 3 fills five faces and the
        // result is false.
        if (surface->getBitMapCount() <= index) {
            everySurface = false;
            continue;
        }
        BitMap* bitmap = surface->getBitMaps()[index].get();
        upload(surface.get(), bitmap, level);
        // Each bitmap is released right after its own upload, so when one throws, it and those of
        // the later surfaces have not been released here.
        if (!mTexture->getKeepHostData()) {
            bitmap->releaseData();
        }
    }
    // Set on every call, so that the base level follows the texture's current minimum. OpenGL
    // refuses a negative base level, hence the floor of 0.
    gl.TexParameteri(mTarget, GL_TEXTURE_BASE_LEVEL, std::max(mTexture->getMipMapMin(), 0));
    checkError("glTexParameteri(GL_TEXTURE_BASE_LEVEL)");
    return everySurface;
}

void GLTextureData::uploadImages() {
    const auto& surfaces = mTexture->getSurfaces();
    if (surfaces.empty()) {
        // Without surfaces there are no pixels; the call only makes storage, with the texture's
        // own extents.
        upload(nullptr, nullptr, 0);
        return;
    }
    for (const auto& surface : surfaces) {
        const auto& bitmaps = surface->getBitMaps();
        // Two or more bitmaps are a ready-made chain, and a bitmap's index is its mip-map level.
        // The mip-map flag plays no part here.
        if (bitmaps.size() >= 2) {
            for (std::size_t i = 0; i < bitmaps.size(); ++i) {
                upload(surface.get(), bitmaps[i].get(), static_cast<std::int32_t>(i));
            }
        } else {
            const BitMap* bitmap = surface->getFirstBitMap();
            // A lone bitmap is sent as level -1 when the texture wants mip-maps, so the chain is
            // built from it. Without a bitmap there is nothing to build from, and level 0 is only
            // allocated.
            upload(surface.get(), bitmap, mTexture->getMipMap() && bitmap != nullptr ? -1 : 0);
        }
    }
}

void GLTextureData::upload(const Surface* surface, const BitMap* bitmap, std::int32_t level) {
    const Texture& texture = *mTexture;
    Image image{level, texture.getWidth(), texture.getHeight(), texture.getDepth(),
                texture.getFormat(), nullptr, 0, 4};
    // Width and height come from the bitmap if there is one, else from the texture's first
    // surface, else from the texture itself. The depth is the texture's in all three cases.
    if (bitmap != nullptr) {
        image.width = bitmap->getWidth();
        image.height = bitmap->getHeight();
        image.bitmapFormat = bitmap->getFormat();
        image.data = bitmap->getData();
        image.dataSize = bitmap->getDataSize();
        // A luminance bitmap counts no bytes per pixel: its rows are one
        // byte a texel wide all the same.
        const bool luminance = glTextureFormat(texture.getFormat()).mPath == GLUploadPath::Luminance;
        // A luminance row of width 6 gets alignment 2 and a stride of 6 bytes. Alignment 4 would
        // make OpenGL step 8 bytes per row and shear the image.
        image.alignment = unpackAlignmentOf(luminance ? static_cast<std::int64_t>(positive(image.width))
                                                      : bitmap->rowSize());
    } else if (const Surface* first = texture.getFirstSurface()) {
        image.width = first->getWidth();
        image.height = first->getHeight();
    }
    // The alignment is context state left over from the last upload, so it is set before each one.
    // It must equal image.alignment, from which pixelsFor() works out how much will be read.
    mRenderer->gl().PixelStorei(GL_UNPACK_ALIGNMENT, image.alignment);

    // Images of a cube map go to a face target, while binding and parameters use
    // GL_TEXTURE_CUBE_MAP itself. That is why the face travels separately from mTarget.
    GLenum faceTarget = mTarget;
    if (mTarget == GL_TEXTURE_CUBE_MAP && surface != nullptr) {
        faceTarget = cubeFaceTarget(surface->getFace());
        if (faceTarget == 0) {
            throw TextureException("Cube map surface without a face (%d)", surface->getFace());
        }
    }

    const GLUploadPath path = glTextureFormat(texture.getFormat()).mPath;
    const auto send = [&](GLenum target) {
        if (path == GLUploadPath::Compressed) {
            uploadCompressed(image, target);
        } else {
            uploadUncompressed(image, target);
        }
    };
    switch (path) {
    case GLUploadPath::Uncompressed:
    case GLUploadPath::Compressed:
        if (mTarget == GL_TEXTURE_CUBE_MAP && surface == nullptr) {
            // Storage without a surface: every face gets its own.
            for (std::int32_t face = 1; face <= Surface::kMaxFace; ++face) {
                send(cubeFaceTarget(face));
            }
        } else {
            send(faceTarget);
        }
        break;
    case GLUploadPath::Float:
    case GLUploadPath::Depth:
    case GLUploadPath::DepthStencil:
        // No face target is passed on, because this helper refuses everything but GL_TEXTURE_2D.
        uploadFloatOrDepth(image);
        break;
    case GLUploadPath::Luminance:
        uploadLuminance(image);
        break;
    case GLUploadPath::Unsupported:
        throw TextureException("Unsupported bitmap format");
    }
}

void GLTextureData::uploadUncompressed(const Image& image, GLenum faceTarget) {
    const GLDispatch& gl = mRenderer->gl();
    const GLTextureFormat& format = glTextureFormat(mTexture->getFormat());
    // OpenGL accepts the plain numbers 1 to 4 as internal formats, so the component count can be
    // passed directly: 3 for BF_RGB, 4 for BF_RGBA.
    const std::int32_t components = componentCountOf(image.bitmapFormat);
    const GLenum pixelFormat = format.mTranslation;
    os::GLU& glu = mRenderer->getDriver().glu();
    switch (mTarget) {
    case GL_TEXTURE_1D: {
        // A 1D image is a single row, so the height is left out of the size check.
        const void* pixels = image.pixelsFor(format.mClientBytesPerPixel, 1, 1);
        if (image.level != -1) {
            gl.TexImage1D(GL_TEXTURE_1D, image.level, components, image.width, 0, pixelFormat, GL_UNSIGNED_BYTE,
                          pixels);
            checkError("glTexImage1D");
        } else if (pixels == nullptr) {
            // GLU reads the image without looking: null would crash it.
            logging::engineLog().warning("Unable to build 1D mip-maps with NULL texture data");
        } else {
            const std::int32_t result =
                glu.build1DMipmaps(GL_TEXTURE_1D, components, image.width, pixelFormat, GL_UNSIGNED_BYTE, pixels);
            // GLU reports failure through its return value, OpenGL through its error flag, so both
            // are looked at.
            if (result != 0) {
                throw TextureException("gluBuild1DMipmaps failed: %s (%d)", glu.errorText(result).c_str(), result);
            }
            checkError("gluBuild1DMipmaps");
        }
        break;
    }
    case GL_TEXTURE_2D:
    case GL_TEXTURE_CUBE_MAP: {
        const void* pixels = image.pixelsFor(format.mClientBytesPerPixel, image.height, 1);
        if (image.level != -1) {
            gl.TexImage2D(faceTarget, image.level, components, image.width, image.height, 0, pixelFormat,
                          GL_UNSIGNED_BYTE, pixels);
            checkError("glTexImage2D");
        } else if (pixels == nullptr) {
            // This ends without an exception, but also without storage: the builder is skipped and
            // no image is defined for this target.
            logging::engineLog().warning("Unable to build 2D mip-maps with NULL texture data");
        } else {
            const std::int32_t result = glu.build2DMipmaps(faceTarget, components, image.width, image.height,
                                                           pixelFormat, GL_UNSIGNED_BYTE, pixels);
            if (result != 0) {
                throw TextureException("gluBuild2DMipmaps failed: %s (%d)", glu.errorText(result).c_str(), result);
            }
            checkError("gluBuild2DMipmaps");
        }
        break;
    }
    case GL_TEXTURE_3D:
        throw TextureException("3D texture support not yet implemented");
    default:
        // Target 0 ends up here: nothing is sent and no error is raised.
        break;
    }
}

void GLTextureData::uploadCompressed(const Image& image, GLenum faceTarget) {
    if (mTarget == 0) {
        return;
    }
    if (mTarget == GL_TEXTURE_3D) {
        throw TextureException("Compressed 3D texture support not yet implemented");
    }
    const GLExtensions& extensions = mRenderer->getExtensions();
    const CompressedTextureEntries& entries = extensions.entries().mCompressedTextures;
    // Tested before any of the entry points is called, since they are only usable where the driver
    // offers the feature.
    if (!extensions.isSupported(kFeatureTextureCompression)) {
        throw TextureException("Compressed textures not supported!");
    }
    std::int32_t level = image.level;
    if (level == -1) {
        logging::engineLog().warning("Compressed texture formats do not support automatic mipmap generation");
        // Only level 0 is filled. isMipMapped() fits this: a lone bitmap in a compressed format
        // does not count as mip-mapped, so the minification filter asks for no further levels.
        level = 0;
    }
    const GLTextureFormat& format = glTextureFormat(mTexture->getFormat());
    // OpenGL wants exactly the size of the blocks the extents take; bitmaps
    // of these formats allocate nothing, so without enough data the call
    // allocates storage of that size.
    const std::uint64_t blocksWide = (positive(image.width) + 3) / 4;
    // Extents are rounded up to whole 4 x 4 blocks: 10 x 6 texels take 3 x 2 blocks, which is 48
    // bytes at 8 bytes a block. A 1D image counts as one row of blocks.
    const std::uint64_t blocksHigh = mTarget == GL_TEXTURE_1D ? 1 : (positive(image.height) + 3) / 4;
    // The size parameter is a signed 32-bit number, and without the cap the cast below could turn
    // negative. The product itself fits 64 bits: at most 2^29 * 2^29 blocks of 16 bytes.
    const std::uint64_t expected = std::min<std::uint64_t>(blocksWide * blocksHigh * format.mBlockBytes, INT32_MAX);
    const void* data = image.data;
    if (data != nullptr && image.dataSize < expected) {
        logging::engineLog().warning(
            "Compressed bitmap data of %llu bytes is shorter than the %llu bytes of its blocks: allocating storage only",
            static_cast<unsigned long long>(image.dataSize), static_cast<unsigned long long>(expected));
        data = nullptr;
    }
    const auto size = static_cast<GLsizei>(expected);
    if (mTarget == GL_TEXTURE_1D) {
        entries.CompressedTexImage1D(GL_TEXTURE_1D, level, format.mTranslation, image.width, 0, size, data);
        checkError("glCompressedTexImage1D");
    } else {
        entries.CompressedTexImage2D(faceTarget, level, format.mTranslation, image.width, image.height, 0, size,
                                     data);
        checkError("glCompressedTexImage2D");
    }
}

void GLTextureData::uploadFloatOrDepth(const Image& image) {
    const GLTextureFormat& format = glTextureFormat(mTexture->getFormat());
    // Target 0 throws here too, unlike in the other upload helpers, which return quietly for it.
    if (mTarget != GL_TEXTURE_2D) {
        switch (format.mPath) {
        case GLUploadPath::Float:
            throw TextureException("Floating point textures only supported for 2D targets");
        case GLUploadPath::Depth:
            throw TextureException("Depth textures only supported for 2D targets");
        default:
            throw TextureException("Depth+Stencil textures only supported for 2D targets");
        }
    }
    // Depth textures at level -1 upload level 0: OpenGL refuses mip-maps
    // built for depth formats and the texture would stay empty.
    if (format.mPath == GLUploadPath::DepthStencil && image.level != 0) {
        // Levels above 0 end here as well: a chain of two depth+stencil bitmaps passes level 0,
        // throws at level 1, and construction fails as a whole.
        throw TextureException("No mip-map generation support for depth+Stencil textures");
    }
    const GLDispatch& gl = mRenderer->gl();
    // Each bitmap of a chain at its own level; a single one (level -1 or 0)
    // at level 0.
    const GLint level = image.level > 0 ? image.level : 0;
    if (format.mType == GL_HALF_FLOAT_ARB && !hasHalfFloatPixels(mRenderer->getExtensions())) {
        throw TextureException("Half-float pixel data is not supported by the driver");
    }
    if (mTexture->getFormat() == texture::BF_DEPTH24) {
        // Checked at 3 bytes per pixel, the packed size in the bitmap. The table's 4 bytes
        // describe the pixels after widening.
        const auto* packed = static_cast<const std::uint8_t*>(image.pixelsFor(3, image.height, 1));
        std::vector<GLuint> widened;
        if (packed != nullptr) {
            // Rows of the bitmap are padded to its unpack alignment.
            const auto align = static_cast<std::uint64_t>(image.alignment);
            const std::uint64_t row = positive(image.width) * 3;
            // The same rounding as in pixelsFor(), so the loop reads no further than the size
            // checked there.
            const std::uint64_t stride = (row + align - 1) / align * align;
            widened.resize(positive(image.width) * positive(image.height));
            std::size_t out = 0;
            for (std::uint64_t y = 0; y < positive(image.height); ++y) {
                const std::uint8_t* source = packed + y * stride;
                for (std::uint64_t x = 0; x < positive(image.width); ++x, source += 3) {
                    // The bytes 56 34 12 (hex) give 0x123456, which is then stored as 0x12345600 |
                    // 0x12 = 0x12345612.
                    const GLuint depth = source[0] | (GLuint{source[1]} << 8) | (GLuint{source[2]} << 16);
                    // 24 bits to the full 32-bit range: 0xFFFFFF becomes 0xFFFFFFFF.
                    widened[out++] = (depth << 8) | (depth >> 16);
                }
            }
            // OpenGL now reads from the widened copy, whose rows are whole 4-byte values without
            // padding, so alignment 4 fits any width.
            gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        }
        // The vector stays empty when the pixels are absent or too short, and null then makes the
        // call allocate storage only.
        gl.TexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(format.mInternalFormat), image.width, image.height, 0,
                      format.mDataFormat, GL_UNSIGNED_INT, widened.empty() ? nullptr : widened.data());
        checkError("glTexImage2D");
        return;
    }
    const void* pixels = image.pixelsFor(format.mClientBytesPerPixel, image.height, 1);
    gl.TexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(format.mInternalFormat), image.width, image.height, 0,
                  format.mDataFormat, format.mType, pixels);
    checkError("glTexImage2D");
}

void GLTextureData::uploadLuminance(const Image& image) {
    switch (mTarget) {
    case GL_TEXTURE_1D:
        throw TextureException("BF_LUMINANCE not yet implemented for 1D textures");
    case GL_TEXTURE_2D:
        throw TextureException("BF_LUMINANCE not yet implemented for 2D textures");
    case GL_TEXTURE_CUBE_MAP:
        throw TextureException("BF_LUMINANCE not yet implemented for CUBE textures");
    case GL_TEXTURE_3D:
        break;
    default:
        // Target 0: nothing to upload to, and no error.
        return;
    }
    if (image.level == -1) {
        throw TextureException("No automatic mip-map support for 3D textures");
    }
    const GLExtensions& extensions = mRenderer->getExtensions();
    // The entry point is looked up at run time, so the pointer is tested along with the feature.
    const PFNGLTEXIMAGE3DPROC texImage3D = extensions.entries().mSingle.TexImage3D;
    if (!extensions.isSupported(kFeatureTexture3D) || texImage3D == nullptr) {
        throw TextureException("3D Textures not supported by renderer!");
    }
    const std::int32_t depth = mTexture->getDepth();
    // One bitmap holds all slices one after another, so the depth counts as layers: 4 x 4 x 4
    // texels need 64 bytes.
    const void* pixels = image.pixelsFor(1, image.height, depth);
    texImage3D(GL_TEXTURE_3D, image.level, GL_LUMINANCE, image.width, image.height, depth, 0, GL_LUMINANCE,
               GL_UNSIGNED_BYTE, pixels);
    checkError("glTexImage3D");
}

// Decides from the first surface alone whether the filter may use mip-maps. Saying yes for a
// texture with only level 0 would leave it incomplete, and compressed, float and depth uploads
// fill no more than level 0 from a lone bitmap.
bool GLTextureData::isMipMapped() const {
    const Surface* first = mTexture->getFirstSurface();
    if (first == nullptr) {
        return false;
    }
    if (first->getBitMapCount() >= 2) {
        return true;
    }
    const BitMap* bitmap = first->getFirstBitMap();
    return mTexture->getMipMap() && bitmap != nullptr &&
           (bitmap->getFormat() == texture::BF_RGB || bitmap->getFormat() == texture::BF_RGBA);
}

void GLTextureData::setSamplingParameters() {
    if (mTarget == 0) {
        return;
    }
    const GLDispatch& gl = mRenderer->gl();
    const GLExtensions& extensions = mRenderer->getExtensions();
    const Texture& texture = *mTexture;
    const bool mipMapped = isMipMapped();
    const bool linear = texture.getFiltering() == Texture::kFilteringLinear;

    const GLint magnification = linear ? GL_LINEAR : GL_NEAREST;
    // Has to be set even for a single level, because OpenGL's default minification filter expects
    // mip-maps.
    const GLint minification = !mipMapped ? magnification : linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    gl.TexParameteri(mTarget, GL_TEXTURE_MAG_FILTER, magnification);
    gl.TexParameteri(mTarget, GL_TEXTURE_MIN_FILTER, minification);

    const std::int32_t format = texture.getFormat();
    // Depth textures are set up for shadow lookups: sampling yields the result of comparing the r
    // coordinate with the stored depth (less or equal passes), and GL_INTENSITY spreads it over
    // all four components.
    if (!mipMapped && extensions.isSupported(kFeatureShadow) &&
        (format == texture::BF_DEPTH16 || format == texture::BF_DEPTH24)) {
        gl.TexParameteri(mTarget, GL_TEXTURE_COMPARE_MODE_ARB, GL_COMPARE_R_TO_TEXTURE_ARB);
        gl.TexParameteri(mTarget, GL_TEXTURE_COMPARE_FUNC_ARB, GL_LEQUAL);
        gl.TexParameteri(mTarget, GL_DEPTH_TEXTURE_MODE_ARB, GL_INTENSITY);
    }

    const Texture::Wrapping& wrapping = texture.getWrapping();
    gl.TexParameteri(mTarget, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrapModeOf(wrapping.of(0))));
    // T exists from two dimensions on; R only matters for cube maps and 3D textures.
    if (mTarget != GL_TEXTURE_1D) {
        gl.TexParameteri(mTarget, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrapModeOf(wrapping.of(1))));
    }
    if (mTarget == GL_TEXTURE_CUBE_MAP || mTarget == GL_TEXTURE_3D) {
        gl.TexParameteri(mTarget, GL_TEXTURE_WRAP_R, static_cast<GLint>(wrapModeOf(wrapping.of(2))));
    }
    gl.TexParameterfv(mTarget, GL_TEXTURE_BORDER_COLOR, texture.getBorderColor());

    // Without the extension the name is unknown to OpenGL, and it refuses
    // values below 1 or above its limit.
    if (extensions.isSupported(kFeatureTextureFilterAnisotropic)) {
        // The texture's own value counts only above 1, otherwise the renderer's applies. A texture
        // at 1, a renderer at 8 and a limit of 4 give 4.
        const float wanted = texture.getMaxAnisotropy() > 1.0f ? texture.getMaxAnisotropy()
                                                               : mRenderer->getMaxAnisotropy();
        // Keeps the upper bound from falling below 1, since std::clamp is undefined when its
        // bounds are reversed.
        const float limit = std::max(1.0f, extensions.getMaxAnisotropy());
        gl.TexParameterf(mTarget, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::clamp(wanted, 1.0f, limit));
    }
    // The constructor has already set level 0, so only a higher minimum needs a call. Sampling
    // then leaves out the levels below it.
    if (texture.getMipMapMin() > 0) {
        gl.TexParameteri(mTarget, GL_TEXTURE_BASE_LEVEL, texture.getMipMapMin());
    }
    // An OpenGL error stays pending until it is read, so this one check covers all the parameter
    // calls above, under a common name.
    checkError("glTexParameter");
}

// Reads a single pending error and prints its code in hexadecimal: GL_INVALID_ENUM appears as 500.
// An error from an earlier, unchecked call would be blamed on the call named here.
void GLTextureData::checkError(const char* call) const {
    const GLenum error = mRenderer->gl().GetError();
    if (error != GL_NO_ERROR) {
        throw TextureException("OpenGL error: %s (%X)", call, error);
    }
}

} // namespace norvo::renderer::gl
