#pragma once
// Which optional OpenGL features the current driver offers, and the entry
// points of everything the renderer calls beyond OpenGL 1.1. A feature counts
// when the driver advertises it (or its version includes it) and every entry
// point it needs was found.

#include "renderer/PackedVersion.h"
#include "renderer/gl/GLDispatch.h"
#include "renderer/gl/GLEntryPoints.h"
#include "renderer/gl/GLFeature.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace norvo::renderer::gl {

class GLExtensions {
public:
    // Where a feature's advertised name comes from.
    enum class NameSource { GL, WindowSystemSwapControl, WindowSystemPixelFormat };

    // One row of the extension table: examined in table order.
    struct Feature {
        std::int32_t id;
        const char* shortName;  // recorded in the feature set
        NameSource source;
        const char* text;       // searched in the extension text (GL rows)
        PackedVersion since;    // counts from this version even unadvertised; 0: never
        bool (GLExtensions::*load)(); // loads the entry points; true when the feature holds
    };
    static std::span<const Feature> features();

    GLExtensions(const GLDispatch& gl, os::GLDriver& driver);
    GLExtensions(const GLExtensions&) = delete;
    GLExtensions& operator=(const GLExtensions&) = delete;
    virtual ~GLExtensions();

    // (Re)fills the whole table from the current context; dc is the device
    // context that context draws to, for the window-system list.
    void fetch(os::DeviceContext dc);

    bool isSupported(std::int32_t id) const { return mFeatures.count(id) != 0; }

    PackedVersion getVersion() const { return mVersion; }
    const std::string& getExtensionText() const { return mExtensionText; }
    std::int32_t getTextureUnits() const { return mTextureUnits; }
    float getMaxAnisotropy() const { return mMaxAnisotropy; }
    std::int32_t getMaxSamples() const { return mMaxSamples; }
    const std::map<std::int32_t, const char*>& getFeatureSet() const { return mFeatures; }
    const GLEntryPoints& entries() const { return mEntries; }

private:
    bool isAdvertised(const char* text) const;
    const char* advertisedName(const Feature& feature) const;

    bool requireNothing();
    bool loadSwapControl();
    bool loadDrawBuffers();
    bool loadBufferObjects();
    bool loadVertexProgram();
    bool loadMultitexture();
    bool loadCompressedTextures();
    bool loadShaderObjects();
    bool readAnisotropy();
    bool loadFramebufferObjects();
    bool loadVertexBlend();
    bool loadSampleCoverage();
    bool loadFramebufferMultisample();
    bool loadDepthBounds();
    bool loadPixelFormat();
    bool loadTexImage3D();
    bool loadFramebufferBlit();
    bool loadQueries();

    const GLDispatch& mGL;
    os::GLDriver& mDriver;

    PackedVersion mVersion = 0;
    std::string mExtensionText;
    std::int32_t mTextureUnits = 1;
    float mMaxAnisotropy = 1.0f;
    std::int32_t mMaxSamples = 0;
    std::map<std::int32_t, const char*> mFeatures;
    bool mExtensionsStringLookedUp = false;
    GLEntryPoints mEntries;
};

} // namespace norvo::renderer::gl
