#pragma once
// The OpenGL utility library's mip-map builders, loaded at run time so that a
// machine without the library fails only the uploads that need it. The
// builders call the system OpenGL themselves, on the context current on the
// calling thread (so tests give a fake driver a fake builder).

#include <cstdint>
#include <string>

namespace norvo::os {

class GLU {
public:
    // What a builder answers when the library or the function is missing.
    static constexpr std::int32_t kUnavailable = -1;

    virtual ~GLU() = default;

    // Loads the library once; true when it and both builders are there.
    virtual bool load() = 0;

    // 0 on success, otherwise GLU's error code or kUnavailable. Arguments are
    // those of gluBuild1DMipmaps and gluBuild2DMipmaps; GLenum values travel
    // as uint32. data must point at a whole image: GLU reads it unchecked.
    virtual std::int32_t build1DMipmaps(std::uint32_t target, std::int32_t internalFormat, std::int32_t width,
                                        std::uint32_t format, std::uint32_t type, const void* data) = 0;
    virtual std::int32_t build2DMipmaps(std::uint32_t target, std::int32_t internalFormat, std::int32_t width,
                                        std::int32_t height, std::uint32_t format, std::uint32_t type,
                                        const void* data) = 0;

    // gluErrorString's text for a builder's answer ("" for 0).
    virtual std::string errorText(std::int32_t code) = 0;

    // The build's backend.
    static GLU& instance();
};

} // namespace norvo::os
