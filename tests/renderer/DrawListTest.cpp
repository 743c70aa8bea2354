// The sorted draw list on the recording OpenGL: how real materials are
// classified, texture binds and array set-ups once per change instead of
// once per mesh, and the short path issuing exactly the calls the full pass
// would have issued.

#include "geometry/AttributeValues.h"
#include "FakeDevice.h"
#include "geometry/MeshData.h"
#include "model/DrawList.h"
#include "model/Mesh.h"
#include "model/RenderFrame.h"
#include "renderer/gl/GLRenderer.h"
#include "scene/Node.h"
#include "scene/properties/AlphaProperty.h"
#include "scene/properties/DepthProperty.h"
#include "scene/properties/MaterialProperty.h"
#include "scene/properties/TextureProperty.h"
#include "shading/DefaultShader.h"
#include "shading/Material.h"
#include "shading/Shader.h"
#include "shading/ShaderListener.h"
#include "shading/SimpleMaterial.h"
#include "texture/Stage.h"
#include "texture/Texture.h"
#include "texture/TexturePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::geometry::MeshData;
using norvo::geometry::VertexAttribute;
using norvo::renderer::Material;
using norvo::renderer::Renderer;
using norvo::renderer::ShaderPass;
using norvo::renderer::gl::GLRenderer;
using norvo::scene::DrawOrder;
using norvo::scene::FrameRequest;
using norvo::scene::FrameResult;
using norvo::scene::Mesh;
namespace geometry = norvo::geometry;
namespace properties = norvo::scene::properties;

// Runs the sorted draw list against a fake device that records OpenGL calls as text, and judges it
// by those calls, by the renderer's counters and by the order in which meshes were drawn. Meshes
// are built from small quads, given their properties, settled and then drawn through a helper that
// clears the recording first, so the counting helpers speak of the latest frame alone. The state a
// frame leaves behind is where the next one starts, and the tests that count calls depend on it:
// they draw once to build geometry before they measure. The short-path counter is not cleared
// between frames and is compared by difference.
SmartPtr<MeshData> quadData() {
    SmartPtr<MeshData> data(new MeshData);
    norvo::testing::setValues<float>(data->getAttribute(geometry::POSITION), 3, VertexAttribute::FORMAT_FLOAT32,
                                     {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    norvo::testing::setValues<float>(data->getAttribute(geometry::TEXCOORD0), 2, VertexAttribute::FORMAT_FLOAT32,
                                     {0, 0, 1, 0, 1, 1, 0, 1});
    norvo::testing::setValues<std::uint16_t>(data->getAttribute(geometry::INDEX), 1,
                                             VertexAttribute::FORMAT_UINT16, {0, 1, 2, 0, 2, 3});
    data->setMask((1u << geometry::POSITION) | (1u << geometry::TEXCOORD0) | (1u << geometry::INDEX));
    return data;
}

// The mesh comes back without properties and not yet settled, so a test can still add some. The
// material may be null, which one of the classification cases uses. The sixes in the range match
// the six indices of quadData and have to change with them.
SmartPtr<Mesh> meshOf(const std::string& name, MeshData* data, Material* material) {
    SmartPtr<Mesh> mesh(new Mesh(name));
    mesh->setMeshData(data);
    mesh->setRangeValues({0, 6, 6, 0, 0});
    mesh->setMaterial(material);
    return mesh;
}

// To be called after the last property or transform is set and before the mesh is classified or
// drawn. The fixture's frame() names no roots, so the tests that use it settle their meshes here.
void settle(Mesh& mesh) {
    mesh.update(0.0f, false);
    mesh.updateProperties();
    mesh.updateEffects();
}

// The renderer is a single instance built on the fake device, so TearDown shuts it down while that
// member still exists, and the next SetUp creates another.
class DrawListOnFakeGL : public ::testing::Test {
protected:
    void SetUp() override {
        GLRenderer::create({0, 1}, {}, device.windowing, device.driver);
        renderer = static_cast<GLRenderer*>(Renderer::getInstance());
        // Drops the calls that creating the renderer recorded.
        device.gl.clearCalls();
    }
    void TearDown() override {
        meshes.clear();
        // Asked for anew instead of using the member, so that nothing is shut down where no
        // renderer exists.
        if (Renderer::getInstance() != nullptr) {
            Renderer::getInstance()->shutdown();
        }
    }

    std::size_t count(const std::function<bool(const std::string&)>& match) const {
        return static_cast<std::size_t>(std::count_if(device.gl.mCalls.begin(), device.gl.mCalls.end(), match));
    }
    std::size_t calls(const std::string& prefix) const {
        // Searching backwards from position 0 can only match at the start, which makes this a test
        // for a prefix. A bare function name thus counts its calls whatever their arguments.
        return count([&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
    }
    // Texture objects bound (not unbound).
    std::size_t textureBinds() const {
        return count([](const std::string& call) {
            // Binding object 0 is how OpenGL unbinds. Binding the same texture twice counts as
            // two, since calls are counted and not textures.
            return call.rfind("glBindTexture(GL_TEXTURE_2D, ", 0) == 0 && call != "glBindTexture(GL_TEXTURE_2D, 0)";
        });
    }

    // Clearing the recording here means that whatever a test wants from one frame must be read or
    // copied before it draws the next. The request holds plain pointers, so the caller keeps the
    // meshes alive.
    FrameResult frame(const std::vector<Mesh*>& drawn, bool sorted) {
        FrameRequest request;
        request.mMeshes = drawn;
        request.mSortDraws = sorted;
        request.mPresent = false;
        device.gl.clearCalls();
        return norvo::scene::renderFrame(*renderer, request);
    }

    // The calls, without a glActiveTexture that selects the unit already
    // active: the full pass reselects its unit, the short path leaves it.
    std::vector<std::string> effectiveCalls() const {
        std::vector<std::string> calls;
        // Takes texture unit 0 to be active when the frame begins. Selecting unit 0, binding,
        // selecting unit 0 again and drawing comes out as bind and draw; selecting unit 1 after
        // that is kept and becomes the new active unit.
        std::string active = "glActiveTexture(GL_TEXTURE0)";
        for (const std::string& call : device.gl.mCalls) {
            if (call.rfind("glActiveTexture(", 0) == 0) {
                if (call == active) {
                    continue;
                }
                active = call;
            }
            calls.push_back(call);
        }
        return calls;
    }

    // The order of the fixture's list, which is what the tests mean by the given order.
    std::vector<Mesh*> all() const {
        std::vector<Mesh*> result;
        for (const auto& mesh : meshes) {
            result.push_back(mesh.get());
        }
        return result;
    }

    norvo::testing::FakeDevice device;
    GLRenderer* renderer = nullptr;
    std::vector<SmartPtr<Mesh>> meshes;
};

// Counts nothing; its presence alone may change any state.
class QuietListener : public norvo::renderer::ShaderListener {
public:
    QuietListener() : ShaderListener(kStatesApplied) {}
};

// A material that does not say which shader it draws with.
class OpaqueBox : public norvo::renderer::SimpleMaterial {
public:
    using SimpleMaterial::SimpleMaterial;
    // Null although the base class was built with a shader, so whoever asks learns nothing about
    // the passes.
    norvo::renderer::Shader* getShaderFor(norvo::renderer::MaterialInfo&) override { return nullptr; }
};

// Opaque draws may be reordered only when the depth test settles which surface shows: enabled,
// writing, and keeping the nearer one. With ALWAYS the last draw wins, so its place matters.
// Blended draws form a class of their own with or without depth writes, and what cannot be judged
// stays in order.
TEST_F(DrawListOnFakeGL, MaterialsAreClassifiedByTheirPassesAndTheMeshesDepthAndAlpha) {
    SmartPtr<MeshData> data = quadData();
    Material* standard = Material::sDefaultMaterial.get();
    SmartPtr<norvo::renderer::Shader> leaving(new norvo::renderer::DefaultShader());
    // A pass that leaves the depth state alone draws with whatever the draw before it set, so
    // moving it could change the picture.
    leaving->getPass(0)->mSources[ShaderPass::GROUP_DEPTH] = ShaderPass::SOURCE_LEAVE;
    SmartPtr<norvo::renderer::Shader> fromPass(new norvo::renderer::DefaultShader());
    // Here the states come from the pass and not from the mesh's properties. The case is expected
    // to be blended although its mesh carries no alpha property.
    fromPass->getPass(0)->mSources[ShaderPass::GROUP_DEPTH] = ShaderPass::SOURCE_PASS;
    fromPass->getPass(0)->mSources[ShaderPass::GROUP_BLEND] = ShaderPass::SOURCE_PASS;
    fromPass->getPass(0)->mDepth.mEnabled = true;
    fromPass->getPass(0)->mDepth.mFunction = norvo::renderer::CMP_LESS;
    fromPass->getPass(0)->mBlend.mEnabled = true;
    SmartPtr<norvo::renderer::Shader> listened(new norvo::renderer::DefaultShader());
    listened->setListener(new QuietListener());
    SmartPtr<Material> leaveMaterial(new norvo::renderer::SimpleMaterial(leaving.get()));
    SmartPtr<Material> passMaterial(new norvo::renderer::SimpleMaterial(fromPass.get()));
    SmartPtr<Material> listenedMaterial(new norvo::renderer::SimpleMaterial(listened.get()));
    SmartPtr<Material> box(new OpaqueBox(leaving.get()));

    struct Case {
        const char* name;
        Material* material;
        std::function<void(Mesh&)> properties;
        DrawOrder order;
    };
    auto depth = [](bool enabled, bool writes, std::int32_t function) {
        // Captured by value because the returned function is called long after these parameters
        // are gone.
        return [=](Mesh& mesh) {
            auto* property = new properties::DepthProperty("depth");
            property->mEnabled = enabled;
            property->mWriteEnabled = writes;
            property->mFunction = function;
            mesh.setProperty(property);
        };
    };
    auto blend = [](Mesh& mesh) {
        auto* property = new properties::AlphaProperty("alpha");
        property->mBlendEnabled = true;
        mesh.setProperty(property);
    };
    const std::vector<Case> cases = {
        {"standard, default properties", standard, [](Mesh&) {}, DrawOrder::kOpaque},
        {"depth test LESS", standard, depth(true, true, norvo::renderer::CMP_LESS), DrawOrder::kOpaque},
        {"blended", standard, blend, DrawOrder::kBlended},
        {"blended without depth writes",
         standard,
         [&](Mesh& mesh) {
             // Depth and alpha are properties of different kinds, so the mesh carries both, and
             // the missing depth writes must not take it out of the blended class.
             blend(mesh);
             depth(true, false, norvo::renderer::CMP_LEQUAL)(mesh);
         },
         DrawOrder::kBlended},
        {"no depth test", standard, depth(false, true, norvo::renderer::CMP_LEQUAL), DrawOrder::kInOrder},
        {"opaque without depth writes", standard, depth(true, false, norvo::renderer::CMP_LEQUAL),
         DrawOrder::kInOrder},
        {"depth test ALWAYS", standard, depth(true, true, norvo::renderer::CMP_ALWAYS), DrawOrder::kInOrder},
        {"depth test GREATER", standard, depth(true, true, norvo::renderer::CMP_GREATER), DrawOrder::kInOrder},
        {"a pass that leaves the depth state", leaveMaterial.get(), [](Mesh&) {}, DrawOrder::kInOrder},
        {"states from the pass", passMaterial.get(), [](Mesh&) {}, DrawOrder::kBlended},
        {"a shader with a listener", listenedMaterial.get(), [](Mesh&) {}, DrawOrder::kInOrder},
        {"a material that names no shader", box.get(), [](Mesh&) {}, DrawOrder::kInOrder},
        {"no material", nullptr, [](Mesh&) {}, DrawOrder::kInOrder},
    };
    for (const Case& c : cases) {
        SmartPtr<Mesh> mesh = meshOf(c.name, data.get(), c.material);
        c.properties(*mesh);
        settle(*mesh);
        // No frame is drawn for this; the mesh is classified directly once it has been settled.
        EXPECT_EQ(norvo::scene::classifyDraw(*mesh), c.order) << c.name;
    }
}

// Eight meshes alternate between two textures and two vertex buffers. In the given order that
// makes eight changes of each, sorted only two, while the number of draw calls stays at eight.
TEST_F(DrawListOnFakeGL, TexturesAreBoundAndArraysSetUpOncePerChangeInsteadOfOncePerMesh) {
    SmartPtr<MeshData> first = quadData();
    SmartPtr<MeshData> second = quadData();
    SmartPtr<norvo::texture::Texture> red =
        norvo::texture::TexturePool::makeCheckerTexture("list.red", {{255, 0}, {0, 255}});
    SmartPtr<norvo::texture::Texture> blue =
        norvo::texture::TexturePool::makeCheckerTexture("list.blue", {{0, 255}, {255, 0}});
    renderer->uploadTexture(*red);
    renderer->uploadTexture(*blue);
    SmartPtr<properties::TextureProperty> redStages(new properties::TextureProperty("red"));
    redStages->getStage(0)->setTexture(red.get());
    SmartPtr<properties::TextureProperty> blueStages(new properties::TextureProperty("blue"));
    blueStages->getStage(0)->setTexture(blue.get());
    // Given alternating: texture and vertex buffer change with every mesh.
    for (int i = 0; i < 8; ++i) {
        SmartPtr<Mesh> mesh = meshOf("mesh" + std::to_string(i), i % 2 == 0 ? first.get() : second.get(),
                                     Material::sDefaultMaterial.get());
        // Texture and data follow the same parity, so grouping by one groups by the other as well.
        mesh->setProperty(i % 2 == 0 ? redStages.get() : blueStages.get());
        settle(*mesh);
        meshes.push_back(mesh);
    }
    // Drawn before each measured frame, so that neither group's texture
    // and buffer are in place when it starts.
    SmartPtr<MeshData> third = quadData();
    SmartPtr<norvo::texture::Texture> green =
        norvo::texture::TexturePool::makeCheckerTexture("list.green", {{0, 0}, {255, 255}});
    renderer->uploadTexture(*green);
    SmartPtr<Mesh> other = meshOf("other", third.get(), Material::sDefaultMaterial.get());
    auto* greenStages = new properties::TextureProperty("green");
    greenStages->getStage(0)->setTexture(green.get());
    other->setProperty(greenStages);
    settle(*other);
    // The first frame builds the geometry.
    frame(all(), false);
    // Builds the geometry of the extra mesh too, which leaves only drawing for the measured
    // frames.
    frame({other.get()}, false);

    frame({other.get()}, false);
    const FrameResult given = frame(all(), false);
    EXPECT_EQ(given.mDrawn.size(), 8u);
    EXPECT_EQ(textureBinds(), 8u);
    EXPECT_EQ(renderer->getFrameStatistics().mArraySetups, 8u);
    EXPECT_EQ(calls("glTexCoordPointer"), 8u);
    EXPECT_EQ(renderer->getFrameStatistics().mDrawCalls, 8u);

    // The frame just measured ended on blue and the second buffer. If the sorted frame then began
    // with the blue group, it could find both in place and bind one texture instead of two.
    frame({other.get()}, false);
    const std::uint64_t shortBefore = renderer->getShortPathDraws();
    const FrameResult sorted = frame(all(), true);
    ASSERT_EQ(sorted.mDrawn.size(), 8u);
    EXPECT_EQ(textureBinds(), 2u);
    EXPECT_EQ(renderer->getFrameStatistics().mArraySetups, 2u);
    // The coordinates follow the vertex buffer: set up when it changes.
    EXPECT_EQ(calls("glTexCoordPointer"), 2u);
    EXPECT_EQ(renderer->getFrameStatistics().mDrawCalls, 8u);
    // Two groups of four: the first of each runs its pass, three follow it.
    EXPECT_EQ(renderer->getShortPathDraws() - shortBefore, 6u);
    // Each group is one texture on one vertex buffer.
    for (std::size_t i = 0; i < 8; ++i) {
        // Each mesh is compared with the head of its group, at 0 or 4. Which group is drawn first
        // is left open; the check after the loop only wants them to differ.
        EXPECT_EQ(sorted.mDrawn[i]->getMeshData(), sorted.mDrawn[i < 4 ? 0 : 4]->getMeshData()) << i;
    }
    EXPECT_NE(sorted.mDrawn[0]->getMeshData(), sorted.mDrawn[4]->getMeshData());
}

// Host arrays are handed to OpenGL as a bare address, which says nothing about whether the memory
// is still the same, so they are expected again for each draw. A buffer object that is already set
// up needs no further call.
TEST_F(DrawListOnFakeGL, CoordinatesFromHostMemoryAreHandedOverForEveryDrawAndFromBufferObjectsOnce) {
    SmartPtr<norvo::texture::Texture> red =
        norvo::texture::TexturePool::makeCheckerTexture("list.red", {{255, 0}, {0, 255}});
    renderer->uploadTexture(*red);
    SmartPtr<properties::TextureProperty> stages(new properties::TextureProperty("red"));
    stages->getStage(0)->setTexture(red.get());
    for (const std::uint32_t storage : {VertexAttribute::STORAGE_HARDWARE, VertexAttribute::STORAGE_KEEP_HOST}) {
        SmartPtr<MeshData> data = quadData();
        for (std::int32_t mapping = 0; mapping < geometry::kAttributeCount; ++mapping) {
            // Set on fresh data before it is first drawn, so the geometry is built with this
            // storage from the start.
            data->getAttribute(static_cast<geometry::AttributeMapping>(mapping)).setStorageMask(storage);
        }
        meshes.clear();
        for (int i = 0; i < 3; ++i) {
            meshes.push_back(meshOf("mesh" + std::to_string(i), data.get(), Material::sDefaultMaterial.get()));
            meshes.back()->setProperty(stages.get());
            settle(*meshes.back());
        }
        frame(all(), true);
        // Only this second frame is measured. The one before left the arrays set up, which is why
        // buffer objects are expected to need 0 calls here and not 1, against 3 for three meshes
        // in host memory.
        frame(all(), true);
        const bool host = storage == VertexAttribute::STORAGE_KEEP_HOST;
        ASSERT_EQ(calls("glTexCoordPointer(2, GL_FLOAT, 8, ptr)"), host ? 3u : 0u) << storage;
        // Together with the line above this rules out coordinate calls of another form: all that
        // were made have the stride of 8 bytes, two floats.
        EXPECT_EQ(calls("glTexCoordPointer"), host ? 3u : 0u) << storage;
    }
}

TEST_F(DrawListOnFakeGL, TheShortPathIssuesTheCallsOfTheFullPassInTheSameOrder) {
    SmartPtr<MeshData> data = quadData();
    SmartPtr<norvo::texture::Texture> red =
        norvo::texture::TexturePool::makeCheckerTexture("list.red", {{255, 0}, {0, 255}});
    renderer->uploadTexture(*red);
    auto* shared = new properties::TextureProperty("shared");
    shared->getStage(0)->setTexture(red.get());
    // Holds a reference of its own, so the raw pointer used in the loop stays valid however the
    // meshes come and go.
    SmartPtr<properties::TextureProperty> keep(shared);
    auto* material = new properties::MaterialProperty("shared.material");
    SmartPtr<properties::MaterialProperty> keepMaterial(material);
    for (int i = 0; i < 6; ++i) {
        SmartPtr<Mesh> mesh = meshOf("mesh" + std::to_string(i), data.get(), Material::sDefaultMaterial.get());
        mesh->setProperty(shared);
        // One in the middle with a material of its own breaks the run.
        if (i == 3) {
            auto* own = new properties::MaterialProperty("own.material");
            own->mDiffuse[0] = 0.5f;
            mesh->setProperty(own);
        } else {
            mesh->setProperty(material);
        }
        // The meshes share their properties but not their place, so one that follows on the short
        // path must still be drawn with its own transform.
        mesh->setLocalTransform(norvo::scene::makeTranslation(static_cast<float>(i), 0.0f, -5.0f));
        settle(*mesh);
        meshes.push_back(mesh);
    }
    frame(all(), false);
    // The order the list draws in, then the same order one mesh at a time.
    const std::uint64_t shortBefore = renderer->getShortPathDraws();
    const FrameResult sorted = frame(all(), true);
    // A copy, since the next frame clears the recording.
    const std::vector<std::string> listCalls = effectiveCalls();
    const std::size_t rawListCalls = device.gl.mCalls.size();
    // Meshes 0-2 share everything (two follow the first), 3 differs, 4
    // after 3 runs in full and 5 follows 4.
    EXPECT_EQ(renderer->getShortPathDraws() - shortBefore, 3u);
    // The sorted result is given back as the list with sorting off, so the same meshes run in the
    // same order through full passes. Had the given order been used instead, a reordering by the
    // sort would show up as a difference in the calls.
    const FrameResult oneByOne = frame(sorted.mDrawn, false);
    EXPECT_EQ(oneByOne.mDrawn, sorted.mDrawn);
    EXPECT_EQ(effectiveCalls(), listCalls);
    // Still 3: with sorting off no mesh took the short path.
    EXPECT_EQ(renderer->getShortPathDraws() - shortBefore, 3u);
    // One reselection per mesh that followed the one before.
    EXPECT_EQ(device.gl.mCalls.size(), rawListCalls + 3);
}

TEST_F(DrawListOnFakeGL, AFrameListedAsBeforeIsDrawnInTheOrderItWasSortedInAndAReorderedOneIsSortedAgain) {
    SmartPtr<MeshData> a = quadData();
    SmartPtr<MeshData> b = quadData();
    for (int i = 0; i < 4; ++i) {
        meshes.push_back(meshOf("mesh" + std::to_string(i), i % 2 == 0 ? a.get() : b.get(),
                                Material::sDefaultMaterial.get()));
        settle(*meshes.back());
    }
    frame(all(), false);
    auto groupedByData = [](const FrameResult& result) {
        // Each data is used by exactly two of the four meshes, so two equal pairs mean two whole
        // groups. The size comes first, because the indexing after it relies on it.
        return result.mDrawn.size() == 4 && result.mDrawn[0]->getMeshData() == result.mDrawn[1]->getMeshData() &&
               result.mDrawn[2]->getMeshData() == result.mDrawn[3]->getMeshData();
    };
    const FrameResult first = frame(all(), true);
    EXPECT_TRUE(groupedByData(first));
    const FrameResult again = frame(all(), true);
    // Only the order drawn is checked, not whether it was kept or worked out again.
    EXPECT_EQ(again.mDrawn, first.mDrawn);
    // Listed otherwise: still grouped, and ties in the new given order.
    std::vector<Mesh*> reversed = all();
    std::reverse(reversed.begin(), reversed.end());
    const FrameResult other = frame(reversed, true);
    EXPECT_TRUE(groupedByData(other));
    const std::vector<Mesh*> sameData = {other.mDrawn[0], other.mDrawn[1]};
    // The reversed list is 3, 2, 1, 0. If the group of 3 and 1 comes first, they stand at 0 and 2,
    // and 2 > 0 holds. An order left over from the earlier frames would give 1 before 3 and fail.
    EXPECT_GT(std::find(reversed.begin(), reversed.end(), sameData[1]) - reversed.begin(),
              std::find(reversed.begin(), reversed.end(), sameData[0]) - reversed.begin());
    // Fewer meshes than before are not taken for the frame before.
    const FrameResult fewer = frame({reversed[0], reversed[1]}, true);
    EXPECT_EQ(fewer.mDrawn.size(), 2u);
}

TEST_F(DrawListOnFakeGL, AFrameThatCollectsDrawsTheMeshesUnderItsRootsAfterItsListedOnes) {
    SmartPtr<MeshData> data = quadData();
    SmartPtr<norvo::scene::Node> root(new norvo::scene::Node("root"));
    SmartPtr<norvo::scene::Node> inner(new norvo::scene::Node("inner"));
    for (const char* name : {"a", "b", "c", "listed"}) {
        meshes.push_back(meshOf(name, data.get(), Material::sDefaultMaterial.get()));
    }
    ASSERT_TRUE(root->attachChild(meshes[0].get()));
    ASSERT_TRUE(root->attachChild(inner.get()));
    ASSERT_TRUE(inner->attachChild(meshes[1].get()));
    // Attached to the root after the inner node, so a walk that finishes each child before the
    // next meets a, b, c. One that went level by level would give a, c, b.
    ASSERT_TRUE(root->attachChild(meshes[2].get()));
    for (const bool sorted : {false, true}) {
        FrameRequest request;
        request.mRoots = {root.get()};
        // This mesh hangs under no node, so it is drawn only because it is listed.
        request.mMeshes = {meshes[3].get()};
        request.mCollectMeshes = true;
        request.mSortDraws = sorted;
        request.mPresent = false;
        const FrameResult result = norvo::scene::renderFrame(*renderer, request);
        std::vector<std::string> names;
        for (const Mesh* mesh : result.mDrawn) {
            // Names are compared instead of pointers, so a failure prints an order that can be
            // read.
            names.push_back(mesh->getName());
        }
        // One material, one buffer, one texture: sorting keeps the order.
        EXPECT_EQ(names, (std::vector<std::string>{"listed", "a", "b", "c"})) << sorted;
    }
}

} // namespace
