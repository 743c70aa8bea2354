#pragma once
// The GLU backends' shared part: the library is opened on first use and kept
// for the process; each backend says only how to open it and find a symbol.

#include "os/GLU.h"

#include <string>

namespace norvo::os {

class DynamicGLU : public GLU {
public:
    bool load() override {
        if (!mTried) {
            mTried = true;
            mLibrary = openLibrary();
            if (mLibrary != nullptr) {
                mBuild1D = reinterpret_cast<Build1DProc>(findSymbol(mLibrary, "gluBuild1DMipmaps"));
                mBuild2D = reinterpret_cast<Build2DProc>(findSymbol(mLibrary, "gluBuild2DMipmaps"));
                mErrorString = reinterpret_cast<ErrorStringProc>(findSymbol(mLibrary, "gluErrorString"));
            }
        }
        return mBuild1D != nullptr && mBuild2D != nullptr;
    }

    std::int32_t build1DMipmaps(std::uint32_t target, std::int32_t internalFormat, std::int32_t width,
                                std::uint32_t format, std::uint32_t type, const void* data) override {
        return load() ? mBuild1D(target, internalFormat, width, format, type, data) : kUnavailable;
    }

    std::int32_t build2DMipmaps(std::uint32_t target, std::int32_t internalFormat, std::int32_t width,
                                std::int32_t height, std::uint32_t format, std::uint32_t type,
                                const void* data) override {
        return load() ? mBuild2D(target, internalFormat, width, height, format, type, data) : kUnavailable;
    }

    std::string errorText(std::int32_t code) override {
        if (code == 0) {
            return {};
        }
        if (code == kUnavailable) {
            return std::string(libraryName()) + " or its mip-map builders could not be loaded";
        }
        const unsigned char* text =
            load() && mErrorString != nullptr ? mErrorString(static_cast<std::uint32_t>(code)) : nullptr;
        return text != nullptr ? reinterpret_cast<const char*>(text) : "unknown GLU error";
    }

protected:
    // The library's file name, for messages.
    virtual const char* libraryName() const = 0;
    // Opens the library; null when it is missing.
    virtual void* openLibrary() = 0;
    virtual void* findSymbol(void* library, const char* name) = 0;

private:
    // GLU's signatures in plain types (GLint, GLenum, GLsizei are 32-bit on
    // every target; x86-64 has one calling convention).
    using Build1DProc = std::int32_t (*)(std::uint32_t, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t,
                                         const void*);
    using Build2DProc = std::int32_t (*)(std::uint32_t, std::int32_t, std::int32_t, std::int32_t, std::uint32_t,
                                         std::uint32_t, const void*);
    using ErrorStringProc = const unsigned char* (*)(std::uint32_t);

    bool mTried = false;
    void* mLibrary = nullptr;
    Build1DProc mBuild1D = nullptr;
    Build2DProc mBuild2D = nullptr;
    ErrorStringProc mErrorString = nullptr;
};

} // namespace norvo::os
