/*
 * Stands in for the GLU mip-map builder: each build logs its call in the FakeGL, has it read the
 * client image, and ends in finish, which counts the build and gives the scripted answer.
 */
#include "fakes/FakeGLU.h"

#include <string>

namespace norvo::fakes {

namespace {

std::string pointer(const void* data) {
    // Tells whether data was given and not its address, which could differ between runs and spoil
    // comparisons of the log.
    return data != nullptr ? "ptr" : "null";
}

} // namespace

std::int32_t FakeGLU::build1DMipmaps(std::uint32_t target, std::int32_t internalFormat, std::int32_t width,
                                     std::uint32_t format, std::uint32_t type, const void* data) {
    mGL.record("gluBuild1DMipmaps(" + enumName(target) + ", " + std::to_string(internalFormat) + ", " +
               std::to_string(width) + ", " + enumName(format) + ", " + enumName(type) + ", " + pointer(data) + ")");
    mGL.readClientImage(format, type, width, 1, data);
    return finish();
}

std::int32_t FakeGLU::build2DMipmaps(std::uint32_t target, std::int32_t internalFormat, std::int32_t width,
                                     std::int32_t height, std::uint32_t format, std::uint32_t type,
                                     const void* data) {
    mGL.record("gluBuild2DMipmaps(" + enumName(target) + ", " + std::to_string(internalFormat) + ", " +
               std::to_string(width) + ", " + std::to_string(height) + ", " + enumName(format) + ", " +
               enumName(type) + ", " + pointer(data) + ")");
    mGL.readClientImage(format, type, width, height, data);
    return finish();
}

std::int32_t FakeGLU::finish() {
    ++mBuilds;
    // The GL error and the returned code are scripted apart, so a build can return 0 and still
    // leave an error behind.
    if (mRaisedError != GL_NO_ERROR) {
        mGL.raiseError(mRaisedError);
    }
    return mResult;
}

std::string FakeGLU::errorText(std::int32_t code) {
    return code == 0 ? std::string() : "fake GLU error " + std::to_string(code);
}

} // namespace norvo::fakes
