// Reads arbitrary bytes as a scene file, updates every frame it finds and
// draws every mesh through the recording OpenGL of the tests, on a renderer
// made for the input (before or after reading, see readAndDraw). Any crash, sanitizer report,
// escaping non-engine exception, or a peak of live heap above 4 times the
// input plus 1 MiB while reading and drawing is a finding.

#include "core/Exception.h"
#include "fakes/FakeGL.h"
#include "fakes/FakeGLDriver.h"
#include "fakes/FakeWindowing.h"
#include "model/BoneFrames.h"
#include "model/Mesh.h"
#include "model/Skin.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"
#include "renderer/gl/GLRenderContext.h"
#include "renderer/gl/GLRenderer.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

namespace core = norvo::core;
namespace scene = norvo::scene;
using norvo::renderer::Renderer;
using norvo::renderer::gl::GLRenderer;

// The scene's frames: every record that is one, and what they reach
// (children, parents, lights, skin bones), depth first without recursion.
struct Frames {
    std::vector<::core::SmartPtr<scene::Frame>> mAll;
    std::vector<scene::Mesh*> mMeshes;
    std::vector<scene::Camera*> mCameras;
    std::set<const scene::Frame*> mSeen;

    void visit(scene::Frame* start) {
        std::vector<scene::Frame*> pending{start};
        while (!pending.empty()) {
            scene::Frame* frame = pending.back();
            pending.pop_back();
            if (frame == nullptr || !mSeen.insert(frame).second) {
                continue;
            }
            mAll.emplace_back(frame);
            if (auto* mesh = dynamic_cast<scene::Mesh*>(frame)) {
                mMeshes.push_back(mesh);
                if (const norvo::geometry::Skin* skin = mesh->getSkin()) {
                    pending.push_back(skin->getRootParent());
                    if (const norvo::geometry::BoneFrames* bones = skin->getBoneFrames()) {
                        for (std::int32_t i = 0; i < bones->getCount(); ++i) {
                            pending.push_back(bones->getFrame(i));
                        }
                    }
                }
            } else if (auto* camera = dynamic_cast<scene::Camera*>(frame)) {
                mCameras.push_back(camera);
            }
            for (const auto& [kind, entry] : frame->getOwnEffects().getEntries()) {
                pending.push_back(dynamic_cast<scene::Frame*>(entry.mObject.get()));
            }
            if (const scene::Node* node = frame->asNode()) {
                for (const auto& child : node->getChildren()) {
                    pending.push_back(child.get());
                }
            }
            if (scene::Node* parent = frame->getParent()) {
                pending.push_back(parent);
            }
        }
    }

    void update() {
        for (const auto& frame : mAll) {
            if (frame->getParent() == nullptr) {
                frame->update(0.0f, true);
            }
        }
        for (const auto& frame : mAll) {
            if (frame->getParent() == nullptr) {
                frame->updateProperties();
                frame->updateEffects();
            }
        }
        for (scene::Mesh* mesh : mMeshes) {
            if (norvo::geometry::Skin* skin = mesh->getSkin()) {
                skin->setPaletteDirty(true);
            }
        }
    }
};

struct Device {
    Device() { norvo::renderer::gl::GLRenderContext::forgetProcessState(); }
    norvo::fakes::FakeWindowing windowing;
    norvo::fakes::FakeGL gl;
    norvo::fakes::FakeGLDriver driver{windowing, gl};
};

Device& device() {
    static Device* sDevice = new Device;
    return *sDevice;
}

// The bound on what reading and drawing may hold: 4 times the input plus 1 MiB.
void checkPeak(std::size_t size) {
#if defined(NORVO_FUZZ_TRACK_HEAP)
    const std::size_t peak = norvo::fuzz::stopHeapPeak();
    const std::size_t limit = 4 * size + (1u << 20);
    static const bool sReport = std::getenv("NORVO_FUZZ_REPORT_PEAK") != nullptr;
    if (sReport) {
        std::fprintf(stderr, "peak heap %zu bytes for %zu input bytes\n", peak, size);
    }
    if (peak > limit) {
        std::fprintf(stderr, "peak heap %zu bytes for %zu input bytes (limit %zu)\n", peak, size, limit);
        std::abort();
    }
#else
    (void)size;
#endif
}

// Heap tracking off for a while (the renderer's own making is not the
// input's doing); what is freed meanwhile is not subtracted either.
void pauseHeapTracking(bool paused) {
#if defined(NORVO_FUZZ_TRACK_HEAP)
    norvo::fuzz::sHeapTracking = !paused;
#else
    (void)paused;
#endif
}

void makeRenderer() {
    Device& fake = device();
    norvo::renderer::RendererSettings settings;
    // Small, so that refusals are met often; storage is not really made.
    settings.mTextureBudget = 4u << 20;
    GLRenderer::create({0, 1}, settings, fake.windowing, fake.driver);
    fake.gl.clearCalls();
}

// Inputs of even size are read before the renderer exists, as a program
// that loads a scene before opening its window does: their textures keep
// the extents of the stream (without a renderer nothing borrows the error
// texture's data) and drawing uploads them. Odd ones are read as the
// viewer reads, with the renderer made first.
void readAndDraw(const std::uint8_t* data, std::size_t size) {
    Device& fake = device();
    const bool readFirst = size % 2 == 0;
    if (!readFirst) {
        makeRenderer();
    }

    norvo::fuzz::startHeapPeak();
    {
        std::vector<::core::SmartPtr<core::Object>> objects;
        try {
            norvo::stream::MemoryStream in(norvo::stream::MemoryStream::kView, data, size);
            auto reader = core::Serializer::withRegisteredFactories();
            while (in.available() > 0) {
                core::Serializable* read = core::readObject(*reader, core::kAnyType, nullptr, in);
                if (auto* object = dynamic_cast<core::Object*>(read)) {
                    objects.emplace_back(object);
                }
            }
        } catch (const ::core::Exception&) {
            // The viewer refuses such a file; what was read is drawn anyway,
            // as a harder case.
        }
        if (readFirst) {
            pauseHeapTracking(true);
            makeRenderer();
            pauseHeapTracking(false);
        }
        auto& renderer = static_cast<GLRenderer&>(*Renderer::getInstance());
        Frames frames;
        for (const auto& object : objects) {
            frames.visit(dynamic_cast<scene::Frame*>(object.get()));
        }
        try {
            frames.update();
        } catch (const ::core::Exception&) {
        }
        renderer.beginFrame();
        renderer.setCamera(frames.mCameras.empty() ? &scene::Camera::getDefault() : frames.mCameras.front());
        for (scene::Mesh* mesh : frames.mMeshes) {
            try {
                renderer.drawMesh(*mesh);
            } catch (const ::core::Exception&) {
                // Reported per mesh by the viewer; the next one draws.
            }
            // The call log would otherwise grow with the scene.
            fake.gl.clearCalls();
        }
        renderer.endFrame();
        renderer.setCamera(nullptr);
    }
    norvo::fuzz::forgetPooledTextures();
    checkPeak(size);
    Renderer::getInstance()->shutdown();
    fake.gl.clearCalls();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    norvo::fuzz::initializeFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    readAndDraw(data, size);
    return 0;
}
