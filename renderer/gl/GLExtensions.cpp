/*
 * Works out which optional OpenGL features a context offers and collects their entry points. fetch
 * drives it all: it reads the version, resets the results, joins the OpenGL and window-system
 * extension lists into one text, then walks the table from features(). A row whose name is
 * advertised, or whose version is reached, runs its load method, which fills part of mEntries or a
 * limit and says whether the feature holds; only then does the id enter mFeatures. Until fetch has
 * run, the getters show defaults, and a new context needs a new fetch.
 */
#include "renderer/gl/GLExtensions.h"

#include "core/Escape.h"
#include "core/Logger.h"

namespace norvo::renderer::gl {

namespace {

constexpr PackedVersion kNoVersion = 0;
constexpr PackedVersion kGL12 = packVersion(1, 2);
// Kept apart from kGL12: a 1.2.0 context reaches the version of the texture3D row but not that of
// the multitexture row.
constexpr PackedVersion kGL121 = packVersion(1, 2, 1);
constexpr PackedVersion kGL13 = packVersion(1, 3);
constexpr PackedVersion kGL15 = packVersion(1, 5);
constexpr PackedVersion kGL20 = packVersion(2, 0);

template <typename Proc>
Proc windowSystemEntry(os::GLDriver& driver, const char* name) {
    return reinterpret_cast<Proc>(driver.windowSystemProcAddress(name));
}

} // namespace

// The ids are plain numbers that must stay unique and equal to the GLFeature constants, because
// fetch keys mFeatures by them and a repeated id would overwrite the earlier entry. The array is
// static, so the returned span stays valid for the whole run.
std::span<const GLExtensions::Feature> GLExtensions::features() {
    using NS = NameSource;
    using X = GLExtensions;
    // Examined in this order; 15 comes before 14 on purpose.
    static constexpr Feature kFeatures[] = {
        {1, "EXT_swap_control", NS::WindowSystemSwapControl, nullptr, kNoVersion, &X::loadSwapControl},
        {2, "ARB_draw_buffers", NS::GL, "GL_ARB_draw_buffers", kGL20, &X::loadDrawBuffers},
        {3, "ARB_vertex_buffer_object", NS::GL, "GL_ARB_vertex_buffer_object", kGL15, &X::loadBufferObjects},
        {4, "ARB_vertex_program", NS::GL, "GL_ARB_vertex_program", kGL20, &X::loadVertexProgram},
        {5, "ARB_multitexture", NS::GL, "GL_ARB_multitexture", kGL121, &X::loadMultitexture},
        {6, "ARB_texture_compression", NS::GL, "GL_ARB_texture_compression", kGL13, &X::loadCompressedTextures},
        {7, "ARB_shading_language_100", NS::GL, "GL_ARB_shading_language_100", kNoVersion, &X::requireNothing},
        {8, "ARB_shader_objects", NS::GL, "GL_ARB_shader_objects", kGL15, &X::loadShaderObjects},
        {9, "EXT_texture_filter_anisotropic", NS::GL, "GL_EXT_texture_filter_anisotropic", kNoVersion, &X::readAnisotropy},
        {10, "EXT_framebuffer_object", NS::GL, "GL_EXT_framebuffer_object", kNoVersion, &X::loadFramebufferObjects},
        {11, "ARB_vertex_blend", NS::GL, "GL_ARB_vertex_blend", kNoVersion, &X::loadVertexBlend},
        {12, "ARB_texture_rectangle", NS::GL, "GL_ARB_texture_rectangle", kNoVersion, &X::requireNothing},
        {13, "ARB_texture_float", NS::GL, "GL_ARB_texture_float", kNoVersion, &X::requireNothing},
        {15, "ARB_texture_cube_map", NS::GL, "GL_ARB_texture_cube_map", kNoVersion, &X::requireNothing},
        {14, "ARB_depth_texture", NS::GL, "GL_ARB_depth_texture", kNoVersion, &X::requireNothing},
        {16, "EXT_texture_compression_s3tc", NS::GL, "GL_EXT_texture_compression_s3tc", kNoVersion, &X::requireNothing},
        {17, "ARB_multisample", NS::GL, "GL_ARB_multisample", kGL13, &X::loadSampleCoverage},
        {18, "EXT_framebuffer_multisample", NS::GL, "GL_EXT_framebuffer_multisample", kNoVersion, &X::loadFramebufferMultisample},
        {19, "EXT_depth_bounds_test", NS::GL, "GL_EXT_depth_bounds_test", kNoVersion, &X::loadDepthBounds},
        {20, "ARB_pixel_format", NS::WindowSystemPixelFormat, nullptr, kNoVersion, &X::loadPixelFormat},
        {21, "EXT_texture3D", NS::GL, "GL_EXT_texture3D", kGL12, &X::loadTexImage3D},
        {22, "EXT_framebuffer_blit", NS::GL, "GL_EXT_framebuffer_blit", kNoVersion, &X::loadFramebufferBlit},
        {23, "ARB_shadow", NS::GL, "GL_ARB_shadow", kNoVersion, &X::requireNothing},
        {24, "ARB_occlusion_query", NS::GL, "GL_ARB_occlusion_query", kGL15, &X::loadQueries},
    };
    return kFeatures;
}

// Only stores references, so both objects must outlive this one. No OpenGL call happens here;
// until fetch runs, isSupported is false for every id.
GLExtensions::GLExtensions(const GLDispatch& gl, os::GLDriver& driver) : mGL(gl), mDriver(driver) {}

GLExtensions::~GLExtensions() = default;

void GLExtensions::fetch(os::DeviceContext dc) {
    logging::Logger& log = logging::engineLog();

    const GLubyte* versionText = mGL.GetString(GL_VERSION);
    const char* version = reinterpret_cast<const char*>(versionText);
    // glGetString returns null on an error, so the fallback text keeps a null pointer away from
    // parseVersion. GetError also takes the error off, so later checks do not see it.
    if (mGL.GetError() != GL_NO_ERROR) {
        version = "0.0.0.0";
    }
    mVersion = parseVersion(version);
    log.debug("Fetching extensions (Open GL version %d.%d.%d.%d)", versionMajor(mVersion), versionMinor(mVersion),
              versionRelease(mVersion), versionBuild(mVersion));

    // Nothing of an earlier fetch survives: limits and entry points came from
    // that context. The window-system list query is looked up once per table.
    mFeatures.clear();
    // Saved across the reset below, which would wipe the pointer although the lookup is not
    // repeated.
    const os::ExtensionsStringProc extensionsString = mEntries.mWindowSystem.extensionsString;
    mEntries = GLEntryPoints{};
    mEntries.mWindowSystem.extensionsString = extensionsString;
    mTextureUnits = 1;
    mMaxAnisotropy = 1.0f;
    mMaxSamples = 0;

    if (!mExtensionsStringLookedUp) {
        mEntries.mWindowSystem.extensionsString = windowSystemEntry<os::ExtensionsStringProc>(
            mDriver, mDriver.windowSystemNames().extensionsStringProc);
        // Set even when the lookup gave null, so a missing function is not searched for again on
        // the next fetch.
        mExtensionsStringLookedUp = true;
    }

    // A null list becomes empty text, since building a std::string from a null pointer is
    // undefined. Rows can then still hold through the version or the window-system list.
    const char* glText = reinterpret_cast<const char*>(mGL.GetString(GL_EXTENSIONS));
    mExtensionText = glText != nullptr ? glText : "";
    if (mEntries.mWindowSystem.extensionsString != nullptr) {
        const char* windowSystemText = mEntries.mWindowSystem.extensionsString(dc);
        if (windowSystemText != nullptr) {
            mExtensionText += windowSystemText;
        }
    }
    log.warning("%s", ::core::escapeControls(mExtensionText).c_str());

    for (const Feature& feature : features()) {
        // Example: with GL_ARB_multitexture absent from the text, a 1.3 context still qualifies,
        // being past 1.2.1, while EXT_framebuffer_object needs its name whatever the version.
        // Without the kNoVersion test, comparing mVersion with 0 would admit such rows
        // unadvertised.
        const bool wanted =
            isAdvertised(advertisedName(feature)) || (feature.since != kNoVersion && mVersion >= feature.since);
        // A load that returns false may already have stored some pointers, so a non-null entry
        // does not prove support; isSupported does.
        if (wanted && (this->*feature.load)()) {
            mFeatures[feature.id] = feature.shortName;
        }
    }
    log.debug("GL extensions fetching finished");
}

// Window-system rows have a null text because their extension name comes from the driver; a GL row
// leaves the switch and uses its own text.
const char* GLExtensions::advertisedName(const Feature& feature) const {
    switch (feature.source) {
    case NameSource::WindowSystemSwapControl:
        return mDriver.windowSystemNames().swapControlExtension;
    case NameSource::WindowSystemPixelFormat:
        return mDriver.windowSystemNames().pixelFormatExtension;
    case NameSource::GL:
        break;
    }
    return feature.text;
}

// Null and empty names are refused first: rfind finds an empty string in any text, which would
// make a nameless feature count as advertised.
bool GLExtensions::isAdvertised(const char* text) const {
    // A plain substring test: a prefix of a longer advertised name counts too.
    return text != nullptr && *text != '\0' && mExtensionText.rfind(text) != std::string::npos;
}

// Load step for rows without entry points of their own; as these rows carry kNoVersion, their
// advertised name alone decides.
bool GLExtensions::requireNothing() {
    return true;
}

// True whatever the lookups return, so support for this feature does not prove that either pointer
// is set; test it before calling.
bool GLExtensions::loadSwapControl() {
    const os::WindowSystemNames& names = mDriver.windowSystemNames();
    mEntries.mWindowSystem.swapInterval = windowSystemEntry<os::SwapIntervalProc>(mDriver, names.swapIntervalProc);
    mEntries.mWindowSystem.getSwapInterval =
        windowSystemEntry<os::GetSwapIntervalProc>(mDriver, names.getSwapIntervalProc);
    return true;
}

bool GLExtensions::loadDrawBuffers() {
    mEntries.mSingle.DrawBuffers =
        reinterpret_cast<PFNGLDRAWBUFFERSPROC>(lookUpEntry(mDriver, "glDrawBuffers", EntryLookup::CoreThenArb));
    return mEntries.mSingle.DrawBuffers != nullptr;
}

bool GLExtensions::loadBufferObjects() {
    loadEntries(mDriver, mEntries.mBufferObjects);
    return allFound(mEntries.mBufferObjects);
}

// Three named pointers decide here, where loadBufferObjects asks for its whole group.
bool GLExtensions::loadVertexProgram() {
    VertexProgramEntries& entries = mEntries.mVertexProgram;
    loadEntries(mDriver, entries);
    return entries.BindProgramARB != nullptr && entries.GenProgramsARB != nullptr && entries.GetProgramivARB != nullptr;
}

// Takes the larger of two limits: 8 texture units and 16 image units give 16, while 8 and an error
// on the second query give 8. A failed query writes nothing, so if the first one fails, units
// keeps the 1 that fetch set and the feature fails the last test. mTextureUnits is stored even
// when the method returns false.
bool GLExtensions::loadMultitexture() {
    MultitextureEntries& entries = mEntries.mMultitexture;
    loadEntries(mDriver, entries);
    GLint units = mTextureUnits;
    mGL.GetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    if (mGL.GetError() == GL_NO_ERROR) {
        GLint imageUnits = 0;
        mGL.GetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &imageUnits);
        if (mGL.GetError() == GL_NO_ERROR && imageUnits > units) {
            units = imageUnits;
        }
    }
    mTextureUnits = units < 0 ? 0 : units;
    return entries.ActiveTexture != nullptr && entries.ClientActiveTexture != nullptr && mTextureUnits > 1;
}

bool GLExtensions::loadCompressedTextures() {
    CompressedTextureEntries& entries = mEntries.mCompressedTextures;
    loadEntries(mDriver, entries);
    return entries.CompressedTexImage1D != nullptr && entries.CompressedTexSubImage1D != nullptr &&
           entries.CompressedTexImage2D != nullptr && entries.CompressedTexSubImage2D != nullptr;
}

bool GLExtensions::loadShaderObjects() {
    ShaderObjectEntries& entries = mEntries.mShaderObjects;
    loadEntries(mDriver, entries);
    return entries.CreateShaderObjectARB != nullptr && entries.ShaderSourceARB != nullptr &&
           entries.CompileShaderARB != nullptr;
}

bool GLExtensions::readAnisotropy() {
    mGL.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &mMaxAnisotropy);
    if (mGL.GetError() != GL_NO_ERROR) {
        // 1.0 means no anisotropic filtering, so getMaxAnisotropy still gives a valid upper bound
        // after a failed query.
        mMaxAnisotropy = 1.0f;
        return false;
    }
    return true;
}

bool GLExtensions::loadFramebufferObjects() {
    loadEntries(mDriver, mEntries.mFramebufferObjects);
    return mEntries.mFramebufferObjects.BindFramebufferEXT != nullptr;
}

bool GLExtensions::loadVertexBlend() {
    VertexBlendEntries& entries = mEntries.mVertexBlend;
    loadEntries(mDriver, entries);
    return entries.WeightfvARB != nullptr && entries.WeightPointerARB != nullptr && entries.VertexBlendARB != nullptr;
}

bool GLExtensions::loadSampleCoverage() {
    mEntries.mSingle.SampleCoverage = reinterpret_cast<PFNGLSAMPLECOVERAGEPROC>(
        lookUpEntry(mDriver, "glSampleCoverage", EntryLookup::CoreThenArb));
    return mEntries.mSingle.SampleCoverage != nullptr;
}

// mMaxSamples is 0 from fetch and a failed query leaves it so, which keeps the feature off even
// when the function was found.
bool GLExtensions::loadFramebufferMultisample() {
    mEntries.mSingle.RenderbufferStorageMultisampleEXT = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC>(
        lookUpEntry(mDriver, "glRenderbufferStorageMultisampleEXT", EntryLookup::Exact));
    mGL.GetIntegerv(GL_MAX_SAMPLES_EXT, &mMaxSamples);
    return mEntries.mSingle.RenderbufferStorageMultisampleEXT != nullptr && mMaxSamples > 0;
}

bool GLExtensions::loadDepthBounds() {
    mEntries.mSingle.DepthBoundsEXT =
        reinterpret_cast<PFNGLDEPTHBOUNDSEXTPROC>(lookUpEntry(mDriver, "glDepthBoundsEXT", EntryLookup::Exact));
    return mEntries.mSingle.DepthBoundsEXT != nullptr;
}

bool GLExtensions::loadPixelFormat() {
    // Entered whether or not the choosing function exists.
    mEntries.mWindowSystem.choosePixelFormat =
        windowSystemEntry<os::ChoosePixelFormatProc>(mDriver, mDriver.windowSystemNames().choosePixelFormatProc);
    return true;
}

// The plain glTexImage3D name is looked up even when the row was admitted by GL_EXT_texture3D; if
// nothing is found, the feature stays off.
bool GLExtensions::loadTexImage3D() {
    mEntries.mSingle.TexImage3D =
        reinterpret_cast<PFNGLTEXIMAGE3DPROC>(lookUpEntry(mDriver, "glTexImage3D", EntryLookup::Exact));
    return mEntries.mSingle.TexImage3D != nullptr;
}

bool GLExtensions::loadFramebufferBlit() {
    mEntries.mSingle.BlitFramebufferEXT = reinterpret_cast<PFNGLBLITFRAMEBUFFEREXTPROC>(
        lookUpEntry(mDriver, "glBlitFramebufferEXT", EntryLookup::Exact));
    return mEntries.mSingle.BlitFramebufferEXT != nullptr;
}

bool GLExtensions::loadQueries() {
    loadEntries(mDriver, mEntries.mQueries);
    return allFound(mEntries.mQueries);
}

} // namespace norvo::renderer::gl
