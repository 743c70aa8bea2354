#pragma once
// A recording OpenGL. It serves configurable strings and limits, offers or
// withholds entry points by name, makes chosen queries raise an error, keeps
// the state read-backs need, and logs every call with its arguments.
// One instance is current at a time (the newest); its functions act on it.

#include "renderer/gl/GLDispatch.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace norvo::fakes {

class FakeGL {
public:
    using Matrix = std::array<float, 16>;

    FakeGL();
    FakeGL(const FakeGL&) = delete;
    FakeGL& operator=(const FakeGL&) = delete;
    ~FakeGL();

    static FakeGL* current();

    // Entry points as the driver hands them out; null when withheld.
    void* coreProcAddress(const char* name) const;
    void* procAddress(const char* name) const;
    // A full dispatch table of this fake.
    renderer::gl::GLDispatch dispatch() const;

    // Configuration. A string without a value makes glGetString return null.
    std::optional<std::string> mVersion = "2.1";
    std::optional<std::string> mVendor = "ACME";
    std::optional<std::string> mRenderer = "Board X";
    std::optional<std::string> mShadingLanguageVersion = "1.20";
    std::optional<std::string> mExtensions;
    // Integer and float limits answered by glGet*.
    std::map<GLenum, std::vector<double>> mLimits;
    // Queries (glGet* names and glGetString names) that raise GL_INVALID_ENUM.
    std::set<GLenum> mFailingQueries;
    // Names the driver does not hand out; and extra ones it does.
    std::set<std::string> mMissingEntryPoints;
    std::set<std::string> mExtraEntryPoints;
    // Calls (by function name) that raise an OpenGL error, as a driver that
    // rejects them would.
    std::map<std::string, GLenum> mCallErrors;
    // Bytes the last texture upload read from client memory, as OpenGL
    // counts them (format, type, extents and GL_UNPACK_ALIGNMENT); the
    // fake really reads them, so a short buffer shows under ASan.
    std::uint64_t mLastUploadBytes = 0;
    // Reads an image from client memory as an upload of it would (for the
    // fake mip-map builder) and notes mLastUploadBytes.
    void readClientImage(GLenum format, GLenum type, GLsizei width, GLsizei height, const void* pixels);

    void setLimit(GLenum name, double value) { mLimits[name] = {value}; }
    // Makes the next glGetError report this error.
    void raiseError(GLenum error);

    // When set, glReadPixels of GL_RGBA / GL_UNSIGNED_BYTE writes pixel
    // (x, y) of the target (counted from the bottom) as x, y, 7, 255, rows
    // tightly packed, so that read-back code shows its row order.
    bool mFillReadPixels = false;

    // The call log, one line per call: "glViewport(0, 0, 800, 600)".
    std::vector<std::string> mCalls;
    void clearCalls() { mCalls.clear(); }
    bool called(const std::string& line) const;
    // Calls whose line starts with the prefix.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const;

    // State.
    GLenum mError = GL_NO_ERROR;
    std::set<GLenum> mEnabled;
    std::set<GLenum> mClientStates;
    std::map<GLenum, std::vector<double>> mState;             // glGet values set by setters
    std::map<std::pair<GLenum, GLenum>, std::vector<double>> mUnitState; // (texture unit, name)
    std::map<std::pair<GLenum, GLenum>, std::vector<float>> mMaterial;   // (face, name)
    std::map<std::pair<GLenum, GLenum>, std::vector<float>> mLights;     // (light, name)
    std::map<GLenum, std::vector<Matrix>> mMatrixStacks;      // by stackKey
    std::set<GLuint> mTextures;
    GLuint mNextTexture = 1;
    std::map<std::pair<GLuint, GLenum>, std::vector<double>> mTextureParameters; // (texture, name)
    GLenum mActiveTexture = GL_TEXTURE0;
    // Render buffers and frame-buffer objects.
    struct RenderbufferStorage {
        GLenum internalFormat;
        GLsizei width;
        GLsizei height;
    };
    struct FramebufferAttachment {
        GLenum type; // GL_RENDERBUFFER_EXT, GL_TEXTURE_1D or GL_TEXTURE_2D
        GLuint name;
    };
    std::set<GLuint> mRenderbuffers;
    GLuint mNextRenderbuffer = 1;
    GLuint mBoundRenderbuffer = 0;
    std::map<GLuint, RenderbufferStorage> mRenderbufferStorage;
    std::set<GLuint> mFramebuffers;
    GLuint mNextFramebuffer = 1;
    GLuint mBoundFramebuffer = 0;
    std::map<std::pair<GLuint, GLenum>, FramebufferAttachment> mFramebufferAttachments; // (object, point)
    // When set, glCheckFramebufferStatusEXT answers this instead of judging.
    std::optional<GLenum> mFramebufferStatus;
    GLenum mClientActiveTexture = GL_TEXTURE0;
    // Buffer objects: the bytes of each live name (allocated by
    // glBufferData) and the name bound to each target.
    std::map<GLuint, std::vector<std::uint8_t>> mBuffers;
    GLuint mNextBuffer = 1;
    std::map<GLenum, GLuint> mBoundBuffers;
    // glBufferData of more bytes than this raises GL_OUT_OF_MEMORY.
    std::uint64_t mBufferMemory = UINT64_MAX;
    // glGenBuffers hands out 0, as a driver that has no names left.
    bool mNoBufferNames = false;
    GLuint boundBuffer(GLenum target) const;

    // Window-system state the driver fake drives.
    int mSwapInterval = 0;

    // Helpers of the fake's functions.
    void record(std::string line) { mCalls.push_back(std::move(line)); }
    bool fails(GLenum name);
    GLenum matrixMode() const;
    // The key of a matrix stack: the mode, and for GL_TEXTURE beyond unit 0
    // the unit too (each texture unit has its own texture matrix).
    GLenum stackKey(GLenum mode) const;
    std::vector<Matrix>& matrixStack(GLenum mode);
    // The texture matrix of a unit (0 for GL_TEXTURE0).
    Matrix textureMatrix(unsigned unit);
    // Texture-coordinate work (texgen, client unit selection) is refused
    // from this unit on, as drivers with fewer coordinate sets than image
    // units do: GL_MAX_TEXTURE_COORDS, or the unit count without that limit.
    unsigned textureCoordUnits() const;
    bool refusesCoordinateWork();
    Matrix& topMatrix();
    void multiply(const Matrix& m);
    GLuint boundTexture(GLenum target) const;
    // Reads a value for glGet*; false (and the error raised) when unknown.
    bool lookUp(GLenum name, std::vector<double>& values);

private:
    FakeGL* mPrevious;
};

// "GL_MAX_LIGHTS" for the enums the fake knows, "0x1234" otherwise.
std::string enumName(GLenum value);

} // namespace norvo::fakes
