// A second identical apply of the whole state set (no scissor, no polygon
// offset, no textures) against one raw glEnable through the dispatch table,
// on the display's OpenGL. The apply must send no OpenGL call at all (counted
// through a driver that hands out counting entry points) and cost at most
// half a glEnable.
//
// Needs a display (Xvfb will do).

#include "BenchRatio.h"
#include "core/Exception.h"
#include "os/GLDriver.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLStateSet.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

using norvo::renderer::Renderer;
using norvo::renderer::StateSet;
using norvo::renderer::gl::GLRenderer;

// Running total of calls made through counting entry points. It is never reset, so readers compare
// two snapshots, and it is a plain integer, so counted calls must come from one thread.
std::uint64_t gCalls = 0;

// An entry point that counts its call and forwards to the real one.
template <typename F>
struct Counting;
// Splits a function pointer type into its return and argument types. The address of the pointer to
// the real function is a template argument, so two functions with equal signatures still get
// separate wrappers, and each wrapper is an ordinary function needing no context argument.
template <typename R, typename... A>
struct Counting<R(GLAPIENTRY*)(A...)> {
    template <R(GLAPIENTRY** Real)(A...)>
    static R GLAPIENTRY call(A... arguments) {
        ++gCalls;
        // Real is dereferenced at call time, so the pointer must have been stored before the
        // wrapper is first called. Returning the call expression also works when R is void.
        return (*Real)(arguments...);
    }
};

// Declares one static pointer per function in the list, null until the driver is asked for that
// function.
#define NORVO_BENCH_REAL(ret, name, params) ret(GLAPIENTRY* sReal##name) params = nullptr;
NORVO_GL_CORE_FUNCTIONS(NORVO_BENCH_REAL)
#undef NORVO_BENCH_REAL
PFNGLACTIVETEXTUREARBPROC sRealActiveTexture = nullptr;
PFNGLCLIENTACTIVETEXTUREARBPROC sRealClientActiveTexture = nullptr;

// One row of a lookup table: the name asked for, a function that stores the real address, and the
// wrapper handed out in its place.
struct CountedEntry {
    const char* name;
    void (*keep)(void* real);
    void* counting;
};

// Deduces the function type, so a wrapper can be stored as the void* that the driver interface
// returns.
template <typename F>
void* address(F function) {
    return reinterpret_cast<void*>(function);
}

// For a function X this yields the name "glX", a captureless lambda storing into sRealX, and the
// wrapper that forwards through sRealX. The pointer macro and this one expand the same list, so
// every row has its pointer.
#define NORVO_BENCH_ENTRY(ret, name, params)                                                        \
    {"gl" #name, [](void* real) { sReal##name = reinterpret_cast<ret(GLAPIENTRY*) params>(real); }, \
     address(&Counting<ret(GLAPIENTRY*) params>::call<&sReal##name>)},
const CountedEntry kCoreEntries[] = {NORVO_GL_CORE_FUNCTIONS(NORVO_BENCH_ENTRY)};
#undef NORVO_BENCH_ENTRY

// The unit selection the texture state uses, under both of its names.
const CountedEntry kExtensionEntries[] = {
    {"glActiveTexture", [](void* real) { sRealActiveTexture = reinterpret_cast<PFNGLACTIVETEXTUREARBPROC>(real); },
     address(&Counting<PFNGLACTIVETEXTUREARBPROC>::call<&sRealActiveTexture>)},
    {"glActiveTextureARB", [](void* real) { sRealActiveTexture = reinterpret_cast<PFNGLACTIVETEXTUREARBPROC>(real); },
     address(&Counting<PFNGLACTIVETEXTUREARBPROC>::call<&sRealActiveTexture>)},
    {"glClientActiveTexture",
     [](void* real) { sRealClientActiveTexture = reinterpret_cast<PFNGLCLIENTACTIVETEXTUREARBPROC>(real); },
     address(&Counting<PFNGLCLIENTACTIVETEXTUREARBPROC>::call<&sRealClientActiveTexture>)},
    {"glClientActiveTextureARB",
     [](void* real) { sRealClientActiveTexture = reinterpret_cast<PFNGLCLIENTACTIVETEXTUREARBPROC>(real); },
     address(&Counting<PFNGLCLIENTACTIVETEXTUREARBPROC>::call<&sRealClientActiveTexture>)},
};

// Swaps a real address for its counting wrapper. A null address stays null, so the caller still
// sees that the function is absent, and a name outside the table gets its real address and goes
// uncounted.
void* counted(const CountedEntry* begin, const CountedEntry* end, const char* name, void* real) {
    if (real == nullptr) {
        return nullptr;
    }
    for (const CountedEntry* entry = begin; entry != end; ++entry) {
        if (std::strcmp(entry->name, name) == 0) {
            // The real address is stored before the wrapper is returned, so the wrapper never
            // forwards through a null pointer.
            entry->keep(real);
            return entry->counting;
        }
    }
    return real;
}

// The system driver, handing out counting entry points.
class CountingDriver : public norvo::os::GLDriver {
public:
    // Keeps only a reference; the wrapped driver must outlive this object.
    explicit CountingDriver(norvo::os::GLDriver& real) : mReal(real) {}

    // Apart from the two OpenGL address lookups, the overrides forward unchanged, so window,
    // context and error handling stay those of the real driver.
    bool loadLibrary() override { return mReal.loadLibrary(); }
    std::string libraryError() override { return mReal.libraryError(); }
    void* coreProcAddress(const char* name) override {
        return counted(std::begin(kCoreEntries), std::end(kCoreEntries), name, mReal.coreProcAddress(name));
    }
    // Searches only the texture unit names. The plain and ARB names share one stored pointer, so
    // the last successful lookup decides where both forward; a failed one returns earlier and
    // leaves it alone.
    void* procAddress(const char* name) override {
        return counted(std::begin(kExtensionEntries), std::end(kExtensionEntries), name, mReal.procAddress(name));
    }
    const norvo::os::WindowSystemNames& windowSystemNames() const override { return mReal.windowSystemNames(); }
    void* windowSystemProcAddress(const char* name) override { return mReal.windowSystemProcAddress(name); }
    norvo::os::DeviceContext getDC(norvo::os::WindowHandle window) override { return mReal.getDC(window); }
    bool releaseDC(norvo::os::WindowHandle window, norvo::os::DeviceContext dc) override {
        return mReal.releaseDC(window, dc);
    }
    norvo::os::DeviceContext getDesktopDC() override { return mReal.getDesktopDC(); }
    bool releaseDesktopDC(norvo::os::DeviceContext dc) override { return mReal.releaseDesktopDC(dc); }
    int choosePixelFormat(norvo::os::DeviceContext dc, const norvo::os::PixelFormatDescriptor& descriptor) override {
        return mReal.choosePixelFormat(dc, descriptor);
    }
    int getPixelFormat(norvo::os::DeviceContext dc) override { return mReal.getPixelFormat(dc); }
    int describePixelFormat(norvo::os::DeviceContext dc, int format,
                            norvo::os::PixelFormatDescriptor& descriptor) override {
        return mReal.describePixelFormat(dc, format, descriptor);
    }
    bool setPixelFormat(norvo::os::DeviceContext dc, int format,
                        const norvo::os::PixelFormatDescriptor& descriptor) override {
        return mReal.setPixelFormat(dc, format, descriptor);
    }
    norvo::os::GLContext createContext(norvo::os::DeviceContext dc) override { return mReal.createContext(dc); }
    bool deleteContext(norvo::os::GLContext context) override { return mReal.deleteContext(context); }
    bool makeCurrent(norvo::os::DeviceContext dc, norvo::os::GLContext context) override {
        return mReal.makeCurrent(dc, context);
    }
    bool swapBuffers(norvo::os::DeviceContext dc) override { return mReal.swapBuffers(dc); }
    bool getGammaRamp(norvo::os::DeviceContext dc, norvo::os::GammaRamp& ramp) override {
        return mReal.getGammaRamp(dc, ramp);
    }
    bool setGammaRamp(norvo::os::DeviceContext dc, const norvo::os::GammaRamp& ramp) override {
        return mReal.setGammaRamp(dc, ramp);
    }
    std::uint32_t lastError() override { return mReal.lastError(); }
    void setLastError(std::uint32_t code) override { mReal.setLastError(code); }
    std::string errorText(std::uint32_t code) override { return mReal.errorText(code); }
    norvo::os::GLU& glu() override { return mReal.glu(); }

private:
    norvo::os::GLDriver& mReal;
};

// Every state on and away from OpenGL's defaults, but no scissor, no polygon
// offset and no texture: those are sent on every apply by design.
void requestBusyState(StateSet& states) {
    // Edits only the requested values; the callers run apply afterwards.
    auto& depth = states.getDepthState().requested();
    depth.mEnabled = true;
    depth.mWriteEnabled = false;
    depth.mFunction = norvo::renderer::CMP_LEQUAL;
    // The range 0.1 to 0.9 differs from OpenGL's default of 0 to 1.
    depth.mCustomRange = true;
    depth.mNear = 0.1f;
    depth.mFar = 0.9f;
    states.getBlendState().requested() = {true, norvo::renderer::BLEND_SRC_ALPHA,
                                          norvo::renderer::BLEND_ONE_MINUS_SRC_ALPHA};
    states.getAlphaState().requested() = {true, norvo::renderer::CMP_GREATER, 0.25f};
    auto& cull = states.getCullState().requested();
    cull.mCullEnabled = true;
    cull.mFace = norvo::renderer::FACE_FRONT;
    cull.mScissorEnabled = false;
    auto& material = states.getMaterialState().requested();
    material.mLighting = true;
    material.mDiffuse[0] = 0.5f;
    material.setShininess(16.0f);
    material.mColorMask = 1;
    auto& polygon = states.getPolygonState().requested();
    polygon.mMode = norvo::renderer::POLYGON_LINE;
    polygon.mOffsetModes = 0;
}

// Dereferences the current instance and casts without a check, so a GLRenderer must exist. main
// creates one before anything here runs.
GLRenderer& renderer() {
    return static_cast<GLRenderer&>(*Renderer::getInstance());
}

void BM_RawGlEnable(benchmark::State& state) {
    const norvo::renderer::gl::GLDispatch& gl = renderer().gl();
    for (auto _ : state) {
        // From the second iteration on, depth testing is already enabled, so the baseline is a
        // call that changes no state.
        gl.Enable(GL_DEPTH_TEST);
    }
}
BENCHMARK(BM_RawGlEnable);

void BM_SecondIdenticalApply(benchmark::State& state) {
    StateSet& states = *renderer().getStateSet();
    // The first apply stays outside the timed loop, so the iterations measure only repeats of an
    // unchanged request.
    states.apply(StateSet::kAll);
    for (auto _ : state) {
        states.apply(StateSet::kAll);
    }
}
BENCHMARK(BM_SecondIdenticalApply);

} // namespace

// Counts first, then times on a second renderer, because the counting wrappers would add their own
// cost to the timings. Returns 1 when setup throws a core::Exception, otherwise the result of
// runWithRatios.
int main(int argc, char** argv) {
    try {
        // Counted on a renderer whose every OpenGL entry point counts.
        CountingDriver counting(norvo::os::GLDriver::instance());
        GLRenderer::create({0, 1}, {}, norvo::os::Windowing::instance(), counting);
        requestBusyState(*renderer().getStateSet());
        renderer().getStateSet()->apply(StateSet::kAll);
        // Creating the renderer and the first apply may already have raised the counter.
        // Subtracting this snapshot leaves the second apply alone: 240 before and 240 after gives
        // 0, printed as met.
        const std::uint64_t before = gCalls;
        renderer().getStateSet()->apply(StateSet::kAll);
        const std::uint64_t calls = gCalls - before;
        std::printf("OpenGL calls sent by a second identical apply of the whole state set: %llu (target 0): %s\n",
                    static_cast<unsigned long long>(calls), calls == 0 ? "met" : "MISSED");
        // The counting renderer goes away before the next create, so the benchmarks' getInstance
        // finds the plain one.
        renderer().shutdown();

        // Timed on the plain driver.
        GLRenderer::create({0, 1}, {});
        // Requests the same states again, so the timed apply covers the same set as the counted
        // one.
        requestBusyState(*renderer().getStateSet());
    } catch (const ::core::Exception& exception) {
        std::fprintf(stderr, "No OpenGL renderer (a display is needed): %s\n", exception.getMessage().c_str());
        return 1;
    }
    // With a glEnable of 10 ns, the repeated apply may take 5 ns.
    const int result = norvo::bench::runWithRatios(argc, argv, {{"BM_SecondIdenticalApply", "BM_RawGlEnable", 0.5}});
    // Must follow the benchmarks, since they reach the renderer through getInstance.
    renderer().shutdown();
    return result;
}
