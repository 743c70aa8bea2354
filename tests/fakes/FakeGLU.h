#pragma once
// A mip-map builder for FakeGL: records each build in FakeGL's call log, in
// FakeGL's argument style ("gluBuild2DMipmaps(GL_TEXTURE_2D, 3, 16, 16,
// GL_RGB, GL_UNSIGNED_BYTE, ptr)"), and answers a scripted result.

#include "fakes/FakeGL.h"
#include "os/GLU.h"

#include <cstdint>
#include <string>

namespace norvo::fakes {

class FakeGLU : public os::GLU {
public:
    explicit FakeGLU(FakeGL& gl) : mGL(gl) {}

    bool load() override { return mResult != kUnavailable; }
    std::int32_t build1DMipmaps(std::uint32_t target, std::int32_t internalFormat, std::int32_t width,
                                std::uint32_t format, std::uint32_t type, const void* data) override;
    std::int32_t build2DMipmaps(std::uint32_t target, std::int32_t internalFormat, std::int32_t width,
                                std::int32_t height, std::uint32_t format, std::uint32_t type,
                                const void* data) override;
    std::string errorText(std::int32_t code) override;

    // What every build answers (kUnavailable: as if the library were missing).
    std::int32_t mResult = 0;
    // The OpenGL error a build leaves behind, as a driver may.
    GLenum mRaisedError = GL_NO_ERROR;
    int mBuilds = 0;

private:
    std::int32_t finish();

    FakeGL& mGL;
};

} // namespace norvo::fakes
