// A whole frame of a city-like scene (bench/CityPlan.h: 20,000 frames six
// levels deep, 10,000 meshes over 100 materials and 50 textures, 8 lights,
// the 200 vehicles moving every frame) through scene::renderFrame: the
// update, the meshes collected, drawn and the frame finished in an
// off-screen target. Against a hand-written OpenGL program drawing the same
// triangles with the same textures, materials and lights through the same
// fixed-function path the engine uses for them: its draws sorted by texture,
// material and shape, one set of buffer objects per shape, each mesh's
// model-view computed on the CPU (only the vehicles' change) and loaded.
//
// Two more show the update's and the collection's shares of the engine's
// frame. Both programs finish every frame (glFinish), so a frame's time is the time until
// its picture is in the target; each run reports the median, 95th and 99th
// percentile of its frame times, and the program prints them over all runs.
// The last frame of each, at one fixed time, is read back: the two pictures
// must agree, or the raw benchmark fails.
//
// Needs a display (Xvfb will do). BM_CityRawOpenGL changes OpenGL state
// behind the engine's back, so it runs after BM_CityFrame (the order they
// are registered in; random interleaving is refused).
//
//   NORVO_CITY_PICTURES=DIR  writes DIR/city-engine.png and DIR/city-raw.png

#include "BenchRatio.h"
#include "BenchRenderer.h"
#include "CityPlan.h"
#include "FrameTimes.h"
#include "core/Logger.h"
#include "geometry/TriangleMeshData.h"
#include "model/DrawList.h"
#include "model/Mesh.h"
#include "model/RenderFrame.h"
#include "os/Images.h"
#include "renderer/FrameBuffer.h"
#include "renderer/RenderBuffer.h"
#include "renderer/gl/GLRenderer.h"
#include "scene/Camera.h"
#include "scene/FX.h"
#include "scene/Node.h"
#include "scene/Transform.h"
#include "scene/properties/MaterialProperty.h"
#include "scene/properties/TextureProperty.h"
#include "shading/StandardMaterial.h"
#include "texture/BitMap.h"
#include "texture/PixelFormat.h"
#include "texture/Stage.h"
#include "texture/Surface.h"
#include "texture/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::bench::FrameTimes;
using norvo::renderer::gl::GLRenderer;
namespace city = norvo::bench::city;
namespace geometry = norvo::geometry;
namespace renderer = norvo::renderer;
namespace scene = norvo::scene;
namespace texture = norvo::texture;

// The target holds 160 x 120 = 19,200 pixels. The picture check takes its limits from that number:
// kDifferingShare allows 96 differing pixels, and the background may fill at most 9,600.
constexpr std::uint32_t kWidth = 160;
constexpr std::uint32_t kHeight = 120;
constexpr float kClearColour[4] = {0.05f, 0.05f, 0.1f, 1.0f};
// Frames are this far apart in the vehicles' time.
constexpr float kFrameTime = 1.0f / 60.0f;
// The time of the frame both programs draw for the picture check.
constexpr float kCheckTime = 12.5f;
// A channel may differ by this much (rounding inside the rasteriser)...
constexpr int kChannelTolerance = 2;
// ... and this share of the pixels by more (edges where the two programs'
// matrices differ in the last bit).
constexpr double kDifferingShare = 0.005;

// Copies the floats in storage order without transposing, so both matrix types must lay out their
// elements alike. The raw program hands the same city::Matrix arrays to LoadMatrixf, which keeps
// the two programs on one convention.
scene::Transform toTransform(const city::Matrix& matrix) {
    scene::Transform transform;
    std::memcpy(&transform.mMatrix[0][0], matrix.data(), sizeof transform.mMatrix);
    return transform;
}

// Copies a tightly packed array into one attribute. The layout has to be set first, because the
// copy goes into the host data that the layout describes.
template <typename T>
void fill(geometry::VertexAttribute& attribute, std::int32_t components, geometry::VertexAttribute::Format format,
          const std::vector<T>& values) {
    // The value count must be a multiple of components: the division drops a remainder, yet the
    // copy below still writes all the values. With 72 floats and 3 components the length is 24,
    // the stride 12 bytes and the copy 288 bytes.
    const auto length = static_cast<std::int32_t>(values.size()) / components;
    attribute.setLayout(length, components, static_cast<std::int32_t>(sizeof(T)) * components, format);
    std::memcpy(attribute.getHostData(), values.data(), values.size() * sizeof(T));
}

// One attribute of the interleaved vertices, tightly packed.
std::vector<float> column(const city::Shape& shape, int first, int count) {
    // Steps through the array one whole vertex at a time and takes count floats starting at offset
    // first. The constructor below asks for 0 to 2 as position, 3 to 5 as normal and 6 to 7 as
    // texture coordinate, the same offsets drawFrame gives to OpenGL.
    std::vector<float> values;
    for (std::size_t v = 0; v < shape.mVertices.size(); v += city::kFloatsPerVertex) {
        for (int i = 0; i < count; ++i) {
            values.push_back(shape.mVertices[v + static_cast<std::size_t>(first + i)]);
        }
    }
    return values;
}

// The city as an application builds it with the engine.
struct EngineCity {
    // Builds in order of dependence: shapes and textures, then the materials that refer to the
    // textures, then the nodes, and last the meshes that refer to all of these. The plan's indices
    // are used directly as indices into the member vectors, so each vector must be filled in plan
    // order.
    explicit EngineCity(const city::Plan& plan) {
        using Format = geometry::VertexAttribute::Format;
        for (const city::Shape& shape : plan.mShapes) {
            SmartPtr<geometry::TriangleMeshData> data(new geometry::TriangleMeshData);
            fill<float>(data->getAttribute(geometry::POSITION), 3, Format::FORMAT_FLOAT32, column(shape, 0, 3));
            fill<float>(data->getAttribute(geometry::NORMAL), 3, Format::FORMAT_FLOAT32, column(shape, 3, 3));
            fill<float>(data->getAttribute(geometry::TEXCOORD0), 2, Format::FORMAT_FLOAT32, column(shape, 6, 2));
            // Indices stay 16 bits wide, as in the raw program's GL_UNSIGNED_SHORT draws, so a
            // shape cannot address more than 65,536 vertices.
            fill<std::uint16_t>(data->getAttribute(geometry::INDEX), 1, Format::FORMAT_UINT16, shape.mIndices);
            data->setMask(geometry::attributeMask(geometry::POSITION) | geometry::attributeMask(geometry::NORMAL) |
                          geometry::attributeMask(geometry::TEXCOORD0) | geometry::attributeMask(geometry::INDEX));
            const auto vertices = static_cast<std::int32_t>(shape.mVertices.size() / city::kFloatsPerVertex);
            const auto indices = static_cast<std::int32_t>(shape.mIndices.size());
            data->setVertexCount(vertices);
            data->setActiveVertexCount(vertices);
            data->setIndexCount(indices);
            data->setActiveIndexCount(indices);
            mShapes.push_back(data);
        }
        for (int t = 0; t < city::kTextures; ++t) {
            SmartPtr<texture::Texture> image(new texture::Texture("city.facade." + std::to_string(t)));
            image->setFormat(texture::BF_RGBA);
            image->setExtents(city::kTextureSize, city::kTextureSize, 1);
            // No mip maps and nearest filtering match the raw program's single level and
            // GL_NEAREST filters. A different filter on one side would change the texels picked
            // and show up in the picture check.
            image->setMipMap(false);
            image->setFiltering(0); // nearest
            auto* surface = new texture::Surface(city::kTextureSize, texture::BF_RGBA, city::kTextureSize);
            const std::vector<std::uint8_t>& pixels = plan.mTextures[static_cast<std::size_t>(t)];
            surface->getFirstBitMap()->setData(pixels.data(), static_cast<std::uint32_t>(pixels.size()));
            image->addSurface(surface);
            mTextures.push_back(image);
        }
        for (const city::Material& m : plan.mMaterials) {
            // A plan material becomes three objects, a material, its colours and its texture
            // stage, pushed together so that one index finds all three. Meshes with the same
            // material number share these objects instead of getting copies.
            mMaterials.push_back(SmartPtr<renderer::Material>(new renderer::StandardMaterial));
            SmartPtr<scene::properties::MaterialProperty> colours(new scene::properties::MaterialProperty);
            std::copy(m.mAmbient.begin(), m.mAmbient.end(), colours->mAmbient);
            std::copy(m.mDiffuse.begin(), m.mDiffuse.end(), colours->mDiffuse);
            std::copy(m.mSpecular.begin(), m.mSpecular.end(), colours->mSpecular);
            std::copy(m.mEmission.begin(), m.mEmission.end(), colours->mEmission);
            mColours.push_back(colours);
            SmartPtr<scene::properties::TextureProperty> stages(new scene::properties::TextureProperty);
            stages->getStage(0)->setTexture(mTextures[static_cast<std::size_t>(m.mTexture)].get());
            mStages.push_back(stages);
        }

        // Plain pointers, indexed like plan.mNodes, that let children and meshes find their
        // parent. They own nothing: mRoot holds the first node, and the others depend on the
        // parent they are attached to once the local SmartPtr is gone.
        std::vector<scene::Node*> nodes;
        for (std::size_t n = 0; n < plan.mNodes.size(); ++n) {
            SmartPtr<scene::Node> node(new scene::Node("city." + std::to_string(n)));
            node->setLocalTransform(toTransform(plan.mNodes[n].mLocal));
            // Entry 0 becomes the root whatever its mParent says. For the others the parent must
            // come earlier in the plan, since nodes holds just the entries built so far.
            if (n == 0) {
                mRoot = node;
            } else {
                nodes[static_cast<std::size_t>(plan.mNodes[n].mParent)]->attachChild(node.get());
            }
            nodes.push_back(node.get());
            // The lights and the camera attach to mRoot, so this cannot run before the root has
            // been assigned.
            if (n == 0) {
                addLightsAndCamera(plan);
            }
        }
        // Slots are filled by vehicle number, not by item order. One that no item claims would
        // stay null, and moveVehicles dereferences every slot, so the plan has to name each number
        // from 0 to kVehicles - 1.
        mVehicles.resize(city::kVehicles);
        for (const city::Item& item : plan.mItems) {
            SmartPtr<scene::Mesh> mesh(new scene::Mesh("city.mesh"));
            mesh->setMeshData(mShapes[static_cast<std::size_t>(item.mShape)].get());
            const auto count = static_cast<std::int32_t>(plan.mShapes[static_cast<std::size_t>(item.mShape)].mIndices.size());
            mesh->setRangeValues({0, count, count, 0, 0});
            const auto material = static_cast<std::size_t>(item.mMaterial);
            mesh->setMaterial(mMaterials[material].get());
            mesh->setProperty(mColours[material].get());
            mesh->setProperty(mStages[material].get());
            mesh->setLocalTransform(toTransform(item.mLocal));
            nodes[static_cast<std::size_t>(item.mParent)]->attachChild(mesh.get());
            // A negative vehicle number marks a mesh that stands still. Its transform is set once
            // above and not touched again by this program.
            if (item.mVehicle >= 0) {
                mVehicles[static_cast<std::size_t>(item.mVehicle)] = mesh.get();
            }
        }
    }

    // Places the lights and the camera with look-at transforms directly under the root. The raw
    // program derives its light directions from the same eye and target points, and copies the
    // camera's finished matrices instead of computing its own.
    void addLightsAndCamera(const city::Plan& plan) {
        for (const city::Light& l : plan.mLights) {
            SmartPtr<scene::FX> light(new scene::FX(
                "city.light", l.mDirectional ? scene::Effect::KIND_DIRECTIONAL : scene::Effect::KIND_POINT));
            light->setLocalTransform(scene::makeLookAt(l.mEye, l.mTarget));
            scene::Effect::LightParameters& values = light->getLightParameters();
            std::copy(l.mColour.begin(), l.mColour.end(), values.mColour);
            // Colour, intensity and ambient factor are passed on separately. The raw program
            // multiplies them itself, in its constructor for the ambient sum and in setUpStates
            // for the diffuse and specular colours.
            values.mIntensity = l.mIntensity;
            values.mAmbientFactor = l.mAmbientFactor;
            std::copy(l.mAttenuation.begin(), l.mAttenuation.end(), values.mAttenuation);
            mRoot->attachChild(light.get());
            // The root is the light's target, and the whole city hangs below it. The raw program
            // correspondingly enables all lights for all of its draws.
            light->addTarget(*mRoot);
        }
        mCamera = new scene::Camera("city.camera");
        mCamera->setPerspective(plan.mFieldOfView, static_cast<float>(kWidth) / static_cast<float>(kHeight), plan.mNear,
                                plan.mFar);
        mCamera->setLocalTransform(scene::makeLookAt(plan.mCameraEye, plan.mCameraTarget));
        mRoot->attachChild(mCamera.get());
    }

    // What the application does each frame: the vehicles move.
    void moveVehicles(float time) {
        // Replaces each local transform with one computed from the time alone, so nothing
        // accumulates from frame to frame. That lets both programs reach the same picture at
        // kCheckTime however many frames they drew before.
        for (std::size_t v = 0; v < mVehicles.size(); ++v) {
            mVehicles[v]->setLocalTransform(toTransform(city::vehicleAt(static_cast<int>(v), time)));
        }
    }

    // Shapes are indexed by the plan's shape number and textures by its texture number;
    // mMaterials, mColours and mStages share the material number.
    std::vector<SmartPtr<geometry::TriangleMeshData>> mShapes;
    std::vector<SmartPtr<texture::Texture>> mTextures;
    std::vector<SmartPtr<renderer::Material>> mMaterials;
    std::vector<SmartPtr<scene::properties::MaterialProperty>> mColours;
    std::vector<SmartPtr<scene::properties::TextureProperty>> mStages;
    SmartPtr<scene::Node> mRoot;
    SmartPtr<scene::Camera> mCamera;
    // Borrowed pointers to meshes attached in the tree below mRoot. They are valid as long as
    // those meshes stay attached.
    std::vector<scene::Mesh*> mVehicles;
};

// The hand-written program's data: buffer objects per shape, texture
// objects, and the draws sorted by texture, material and shape.
struct RawCity {
    // Fields in order of sorting. All four are indices: the first three into the raw program's
    // textures, the plan's materials and the raw buffer vectors, and mItem into mModelViews.
    struct Draw {
        int mTexture;
        int mMaterial;
        int mShape;
        int mItem;
    };

    // Uploads everything and precomputes what does not change, so drawFrame has little left to do
    // but issue calls. Needs a current OpenGL context. The plan and the renderer are kept by
    // reference and must outlive this object; the two matrices are copied.
    RawCity(const city::Plan& plan, GLRenderer& r, const city::Matrix& view, const city::Matrix& projection)
        : mPlan(plan), mRenderer(r), mView(view), mProjection(projection) {
        const auto& buffers = r.getExtensions().entries().mBufferObjects;
        const auto& gl = r.gl();
        for (const city::Shape& shape : plan.mShapes) {
            GLuint names[2] = {0, 0};
            buffers.GenBuffers(2, names);
            buffers.BindBuffer(GL_ARRAY_BUFFER, names[0]);
            buffers.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shape.mVertices.size() * sizeof(float)),
                               shape.mVertices.data(), GL_STATIC_DRAW);
            buffers.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, names[1]);
            buffers.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                               static_cast<GLsizeiptr>(shape.mIndices.size() * sizeof(std::uint16_t)),
                               shape.mIndices.data(), GL_STATIC_DRAW);
            mVertexBuffers.push_back(names[0]);
            mIndexBuffers.push_back(names[1]);
            mIndexCounts.push_back(static_cast<GLsizei>(shape.mIndices.size()));
        }
        // While a buffer is bound, OpenGL reads pointer arguments as offsets into it. Clearing
        // both bindings keeps the last shape's buffers from affecting later calls that pass real
        // addresses.
        buffers.BindBuffer(GL_ARRAY_BUFFER, 0);
        buffers.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        mTextures.resize(plan.mTextures.size());
        gl.GenTextures(static_cast<GLsizei>(mTextures.size()), mTextures.data());
        for (std::size_t t = 0; t < mTextures.size(); ++t) {
            gl.BindTexture(GL_TEXTURE_2D, mTextures[t]);
            // Only level 0 is supplied below. OpenGL's default minifying filter uses mip maps, and
            // with the other levels absent the texture would count as incomplete and not be
            // applied, so this filter has to be set.
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, city::kTextureSize, city::kTextureSize, 0, GL_RGBA,
                          GL_UNSIGNED_BYTE, plan.mTextures[t].data());
        }
        gl.BindTexture(GL_TEXTURE_2D, 0);

        // World transforms once: only the vehicles move.
        std::vector<city::Matrix> worlds(plan.mNodes.size());
        // One pass is enough because a parent stands before its children in the plan. The product
        // is local times parent, the order for row vectors: a point goes through its own transform
        // first, then through its parent's.
        for (std::size_t n = 0; n < plan.mNodes.size(); ++n) {
            const city::Node& node = plan.mNodes[n];
            worlds[n] = node.mParent < 0 ? node.mLocal
                                         : city::multiply(node.mLocal, worlds[static_cast<std::size_t>(node.mParent)]);
        }
        for (std::size_t i = 0; i < plan.mItems.size(); ++i) {
            const city::Item& item = plan.mItems[i];
            const city::Matrix& parent = worlds[static_cast<std::size_t>(item.mParent)];
            // Same order carried on to the camera: local, parent's world, view. Pushed once per
            // item, so an item's index is also the index of its matrix.
            mModelViews.push_back(city::multiply(city::multiply(item.mLocal, parent), mView));
            if (item.mVehicle >= 0) {
                // For a vehicle the parent and view product is kept apart, because just the local
                // part changes. A frame then needs one multiplication per vehicle.
                mVehicles.push_back({i, city::multiply(parent, mView)});
            }
            mDraws.push_back({plan.mMaterials[static_cast<std::size_t>(item.mMaterial)].mTexture, item.mMaterial,
                              item.mShape, static_cast<int>(i)});
        }
        // Groups draws so that drawFrame changes texture least often, then material, then shape.
        // As (texture, material, shape), (0, 3, 1) comes before (0, 3, 2), and both before (0, 5,
        // 0). The item number breaks ties, which makes the order the same in every run.
        std::sort(mDraws.begin(), mDraws.end(), [](const Draw& a, const Draw& b) {
            return std::tie(a.mTexture, a.mMaterial, a.mShape, a.mItem) <
                   std::tie(b.mTexture, b.mMaterial, b.mShape, b.mItem);
        });

        // The lights' colours and fall-off do not change; their positions are
        // given each frame under the view.
        for (const city::Light& l : plan.mLights) {
            const float h = l.mIntensity;
            for (int c = 0; c < 3; ++c) {
                // Sums the ambient share of all lights into one colour, used later as the global
                // ambient light. A channel of 0.5 at intensity 0.8 and factor 0.1 adds 0.04.
                mAmbient[c] += l.mColour[static_cast<std::size_t>(c)] * h * l.mAmbientFactor;
            }
            std::array<float, 4> position{};
            // OpenGL tells the kinds apart by the fourth component: 0 is a direction towards the
            // light, 1 a position. Eye (0, 10, 0) and target (0, 0, 0) give axis (0, -10, 0) and
            // length 10, hence the direction (0, 1, 0). Eye and target must differ, or the length
            // is zero.
            if (l.mDirectional) {
                float axis[3];
                float length = 0.0f;
                for (int c = 0; c < 3; ++c) {
                    axis[c] = l.mTarget[static_cast<std::size_t>(c)] - l.mEye[static_cast<std::size_t>(c)];
                    length += axis[c] * axis[c];
                }
                length = std::sqrt(length);
                position = {-axis[0] / length, -axis[1] / length, -axis[2] / length, 0.0f};
            } else {
                position = {l.mEye[0], l.mEye[1], l.mEye[2], 1.0f};
            }
            // Stored in world space. OpenGL applies the model-view matrix that is current when the
            // position is set, so drawFrame has to load the view first.
            mLightPositions.push_back(position);
        }
    }

    // Issues OpenGL calls, so it has to run while the renderer is still up. main deletes the bench
    // before it shuts the renderer down for this reason.
    ~RawCity() {
        const auto& buffers = mRenderer.getExtensions().entries().mBufferObjects;
        buffers.DeleteBuffers(static_cast<GLsizei>(mVertexBuffers.size()), mVertexBuffers.data());
        buffers.DeleteBuffers(static_cast<GLsizei>(mIndexBuffers.size()), mIndexBuffers.data());
        mRenderer.gl().DeleteTextures(static_cast<GLsizei>(mTextures.size()), mTextures.data());
    }

    // The states every draw shares, as the engine has them for these
    // materials: lit with colour material on the diffuse, separate
    // specular, a local viewer, depth test, back faces culled, one
    // modulating texture unit.
    void setUpStates() {
        // The engine may have left these states in any condition, so they are set explicitly here
        // instead of relying on OpenGL's defaults. drawFrame depends on them and does not set them
        // again.
        const auto& gl = mRenderer.gl();
        const auto& multitexture = mRenderer.getExtensions().entries().mMultitexture;
        GLint units = 1;
        gl.GetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        // Counts down so that unit 0 is handled last and stays the active unit on both the server
        // and the client side. With four units the order is 3, 2, 1, 0, and the texture calls
        // after the loop then apply to unit 0.
        for (GLint unit = units - 1; unit >= 0; --unit) {
            multitexture.ActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
            multitexture.ClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
            gl.MatrixMode(GL_TEXTURE);
            gl.LoadIdentity();
            gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
            gl.Disable(GL_TEXTURE_GEN_S);
            gl.Disable(GL_TEXTURE_GEN_T);
            gl.Disable(GL_TEXTURE_GEN_R);
            gl.Disable(GL_TEXTURE_GEN_Q);
            gl.Disable(GL_TEXTURE_2D);
        }
        gl.Enable(GL_TEXTURE_2D);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        gl.EnableClientState(GL_VERTEX_ARRAY);
        gl.EnableClientState(GL_NORMAL_ARRAY);
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        // With the colour array off, the current colour from Color4fv applies to all vertices of a
        // draw. Colour material turns it into the diffuse colour.
        gl.DisableClientState(GL_COLOR_ARRAY);

        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_LEQUAL);
        gl.DepthMask(GL_TRUE);
        gl.Enable(GL_CULL_FACE);
        gl.CullFace(GL_BACK);
        gl.Disable(GL_BLEND);
        gl.Disable(GL_ALPHA_TEST);
        // Normals are used as the model-view matrix leaves them, so a matrix that scales would
        // also change the brightness.
        gl.Disable(GL_NORMALIZE);
        gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

        gl.Enable(GL_LIGHTING);
        // Adds the specular part after texturing, so a dark texel does not dim the highlight.
        gl.LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        gl.LightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
        const float ambient[4] = {mAmbient[0], mAmbient[1], mAmbient[2], 1.0f};
        gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        // The mode is chosen before the switch is turned on. By default colour material tracks
        // ambient as well as diffuse, and enabling it at once copies the current colour into the
        // tracked values.
        gl.ColorMaterial(GL_FRONT, GL_DIFFUSE);
        gl.Enable(GL_COLOR_MATERIAL);
        static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (std::size_t i = 0; i < mPlan.mLights.size(); ++i) {
            const city::Light& l = mPlan.mLights[i];
            const auto name = static_cast<GLenum>(GL_LIGHT0 + i);
            const float h = l.mIntensity;
            const float colour[4] = {l.mColour[0] * h, l.mColour[1] * h, l.mColour[2] * h, h};
            gl.Enable(name);
            // The lights' ambient shares are already in the global ambient colour set above. A
            // nonzero value here would count them twice.
            gl.Lightfv(name, GL_AMBIENT, kBlack);
            gl.Lightfv(name, GL_DIFFUSE, colour);
            gl.Lightfv(name, GL_SPECULAR, colour);
            gl.Lightf(name, GL_SPOT_CUTOFF, 180.0f);
            gl.Lightf(name, GL_CONSTANT_ATTENUATION, l.mAttenuation[0]);
            gl.Lightf(name, GL_LINEAR_ATTENUATION, l.mAttenuation[1]);
            gl.Lightf(name, GL_QUADRATIC_ATTENUATION, l.mAttenuation[2]);
        }
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadMatrixf(mProjection.data());
        // Leaves the model-view stack selected. drawFrame loads its matrices without choosing a
        // mode, so with another mode current they would overwrite the projection or a texture
        // matrix.
        gl.MatrixMode(GL_MODELVIEW);
    }

    // Draws one complete frame into whatever frame buffer is bound. setUpStates must have run
    // before, and the picture depends on time alone.
    void drawFrame(float time) {
        const auto& gl = mRenderer.gl();
        const auto bind = mRenderer.getExtensions().entries().mBufferObjects.BindBuffer;
        gl.ClearColor(kClearColour[0], kClearColour[1], kClearColour[2], kClearColour[3]);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The view has to be current while the light positions are set, because OpenGL transforms
        // them at that moment. After a mesh's matrix the lights would move along with that mesh.
        gl.LoadMatrixf(mView.data());
        for (std::size_t i = 0; i < mLightPositions.size(); ++i) {
            gl.Lightfv(static_cast<GLenum>(GL_LIGHT0 + i), GL_POSITION, mLightPositions[i].data());
        }
        for (const Vehicle& vehicle : mVehicles) {
            const int v = mPlan.mItems[vehicle.mItem].mVehicle;
            // Overwrites the vehicle's entry in the shared matrix list, so the draw loop below
            // treats moving and standing items alike.
            mModelViews[vehicle.mItem] = city::multiply(city::vehicleAt(v, time), vehicle.mParentModelView);
        }
        // No index is -1, so the first draw sets texture, material and shape. Starting afresh each
        // frame matters because the previous frame ended on the last entries of the list.
        int texture = -1;
        int material = -1;
        int shape = -1;
        for (const Draw& draw : mDraws) {
            if (draw.mTexture != texture) {
                texture = draw.mTexture;
                gl.BindTexture(GL_TEXTURE_2D, mTextures[static_cast<std::size_t>(texture)]);
            }
            if (draw.mMaterial != material) {
                material = draw.mMaterial;
                const city::Material& m = mPlan.mMaterials[static_cast<std::size_t>(material)];
                // Sets the diffuse colour by way of colour material; the other three colours go
                // through Materialfv. The fourth specular component carries the shininess, which
                // OpenGL accepts from 0 to 128.
                gl.Color4fv(m.mDiffuse.data());
                gl.Materialfv(GL_FRONT, GL_AMBIENT, m.mAmbient.data());
                gl.Materialfv(GL_FRONT, GL_SPECULAR, m.mSpecular.data());
                gl.Materialf(GL_FRONT, GL_SHININESS, m.mSpecular[3]);
                gl.Materialfv(GL_FRONT, GL_EMISSION, m.mEmission.data());
            }
            if (draw.mShape != shape) {
                shape = draw.mShape;
                constexpr GLsizei kStride = city::kFloatsPerVertex * sizeof(float);
                // The buffer must be bound before the pointer calls, since each of them records
                // the buffer bound at that time. The offsets are 0, 12 and 24 bytes for position,
                // normal and texture coordinate. A shape that stays the same across a change of
                // material keeps its pointers.
                bind(GL_ARRAY_BUFFER, mVertexBuffers[static_cast<std::size_t>(shape)]);
                gl.VertexPointer(3, GL_FLOAT, kStride, nullptr);
                gl.NormalPointer(GL_FLOAT, kStride, reinterpret_cast<const void*>(3 * sizeof(float)));
                gl.TexCoordPointer(2, GL_FLOAT, kStride, reinterpret_cast<const void*>(6 * sizeof(float)));
                bind(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffers[static_cast<std::size_t>(shape)]);
            }
            gl.LoadMatrixf(mModelViews[static_cast<std::size_t>(draw.mItem)].data());
            // The null pointer means offset 0 in the bound index buffer, not a missing array.
            gl.DrawElements(GL_TRIANGLES, mIndexCounts[static_cast<std::size_t>(shape)], GL_UNSIGNED_SHORT, nullptr);
        }
        gl.Finish();
    }

    // Reads the bound frame buffer, so it has to follow directly on the frame that is wanted. The
    // result is top row first, in the form picturesAgree compares byte by byte.
    renderer::PixelImage readPixels() const {
        renderer::PixelImage image;
        image.mWidth = kWidth;
        image.mHeight = kHeight;
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(kWidth) * kHeight * 4);
        const auto& gl = mRenderer.gl();
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.ReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        // OpenGL gives the bottom row first; pictures here are top first.
        image.mPixels.resize(rows.size());
        // Row 0 of the picture comes from row 119 of the read data, row 119 from row 0. rowBytes
        // has to equal the 160 x 4 = 640 bytes of a row read with pack alignment 1.
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            std::memcpy(&image.mPixels[static_cast<std::size_t>(y) * image.rowBytes()],
                        &rows[static_cast<std::size_t>(kHeight - 1 - y) * image.rowBytes()], image.rowBytes());
        }
        return image;
    }

    // A moving item: its index in the plan, which is also its place in mModelViews, and its
    // parent's world transform already multiplied by the view.
    struct Vehicle {
        std::size_t mItem;
        city::Matrix mParentModelView;
    };

    const city::Plan& mPlan;
    GLRenderer& mRenderer;
    city::Matrix mView;
    city::Matrix mProjection;
    std::vector<GLuint> mVertexBuffers;
    std::vector<GLuint> mIndexBuffers;
    std::vector<GLsizei> mIndexCounts;
    std::vector<GLuint> mTextures;
    std::vector<city::Matrix> mModelViews;
    std::vector<Vehicle> mVehicles;
    std::vector<Draw> mDraws;
    std::vector<std::array<float, 4>> mLightPositions;
    float mAmbient[3] = {0.0f, 0.0f, 0.0f};
};

// Made on the first benchmark's first run, shared by both.
struct Bench {
    // Members are destroyed in reverse order, so the raw city goes before the plan it refers to,
    // and the request with its plain pointers before the engine city that owns the root and the
    // camera.
    city::Plan mPlan;
    SmartPtr<renderer::FrameBuffer> mTarget;
    SmartPtr<renderer::RenderBuffer> mColour;
    SmartPtr<renderer::RenderBuffer> mDepth;
    std::unique_ptr<EngineCity> mEngine;
    std::unique_ptr<RawCity> mRaw;
    scene::FrameRequest mRequest;
    // Holds a frame drawn at kCheckTime, or is empty until one has been read. The raw benchmark
    // uses the empty state to see whether it must draw the reference itself.
    renderer::PixelImage mEnginePicture;
    // Set when the raw program is built, since its uploads already go past the engine. From then
    // on BM_CityFrame refuses to run.
    bool mRawHasDrawn = false;
    std::uint64_t mFrame = 0;
    FrameTimes mEngineTimes;
    FrameTimes mRawTimes;
};

// Owned by main, which deletes it before shutting the renderer down. Stays null until a setup has
// fully succeeded.
Bench* gBench = nullptr;

// One counter serves the engine, update and raw benchmarks, so time goes on from one to the next.
// It wraps after 100,000 frames, about 1,667 seconds, which keeps the float fine enough to tell
// neighbouring frames apart. Frame 750 is at 12.5 seconds. gBench must exist.
float nextTime() {
    return static_cast<float>(gBench->mFrame++ % 100000) * kFrameTime;
}

// The renderer, the target and the city; null with the benchmark skipped
// with the reason when something is missing.
Bench* bench(benchmark::State& state, const char* measured) {
    // The first successful call builds everything and later calls return the same object. After a
    // failure gBench is still null, so the next benchmark tries the setup again.
    GLRenderer* r = norvo::bench::sharedRenderer(state, measured);
    if (r == nullptr) {
        return nullptr;
    }
    if (gBench != nullptr) {
        return gBench;
    }
    logging::Logger& log = logging::engineLog();
    // Clears the warning, info and debug bits and leaves the others as they were. The mask is not
    // restored, so it holds for the rest of the process.
    log.setLevelMask(log.getLevelMask() & ~(logging::LEVEL_WARNING | logging::LEVEL_INFO | logging::LEVEL_DEBUG));
    auto made = std::make_unique<Bench>();
    made->mPlan = city::makePlan();
    // Nodes, 8 lights and 1 camera must make 10,000 together, which leaves 9,991 nodes; with the
    // meshes that gives the 20,000 frames.
    if (made->mPlan.mItems.size() != city::kMeshes || made->mPlan.mNodes.size() + city::kLights + 1 != city::kMeshes) {
        state.SkipWithError("the city plan does not have 10,000 meshes and 10,000 other frames");
        return nullptr;
    }
    made->mTarget = r->createFrameBuffer(kWidth, kHeight);
    made->mColour = r->createRenderBuffer(texture::BF_RGBA, kWidth, kHeight);
    made->mDepth = r->createRenderBuffer(texture::BF_DEPTH24, kWidth, kHeight);
    // Stays bound after a successful setup. Neither the request nor the raw program names a
    // target, so both draw into this one until main unbinds it. The failure path below has to
    // unbind it itself before the object is destroyed.
    made->mTarget->bind();
    made->mTarget->attach(0, made->mColour.get());
    made->mTarget->attach(renderer::FrameBuffer::kDepthAttachment, made->mDepth.get());
    if (made->mTarget->validate() != renderer::FrameBuffer::kComplete) {
        made->mTarget->unbind();
        state.SkipWithError("the off-screen frame buffer is not complete");
        return nullptr;
    }
    made->mEngine = std::make_unique<EngineCity>(made->mPlan);
    scene::FrameRequest& request = made->mRequest;
    request.mRoots = {made->mEngine->mRoot.get()};
    request.mCamera = made->mEngine->mCamera.get();
    std::copy(std::begin(kClearColour), std::end(kClearColour), request.mClearColor.begin());
    // The frame ends in the off-screen target, so there is no window to present to.
    request.mPresent = false;
    // The engine finds the meshes under the roots each frame and draws them
    // through its sorted list, as an application of this size would ask.
    request.mSortDraws = true;
    request.mCollectMeshes = true;
    gBench = made.release();
    return gBench;
}

// One engine frame: the application moves its vehicles, the engine does the rest.
void engineFrame(Bench& b, GLRenderer& r, float time, bool readPixels) {
    // Vehicles move first, because renderFrame updates the tree from the local transforms it
    // finds.
    b.mEngine->moveVehicles(time);
    b.mRequest.mTime = time;
    b.mRequest.mReadPixels = readPixels;
    scene::FrameResult result = scene::renderFrame(r, b.mRequest);
    // Waits as the raw program's drawFrame does, so both measured times include the drawing itself
    // and not just the issuing of calls.
    r.gl().Finish();
    // A frame without read-back leaves the stored picture alone, so timed frames do not lose the
    // reference.
    if (readPixels) {
        b.mEnginePicture = std::move(result.mImage);
    }
}

void BM_CityFrame(benchmark::State& state) {
    Bench* b = bench(state, "BM_CityFrame");
    if (b == nullptr) {
        return;
    }
    if (b->mRawHasDrawn) {
        state.SkipWithError("BM_CityFrame must run before BM_CityRawOpenGL (no random interleaving)");
        return;
    }
    GLRenderer& r = *norvo::bench::sharedRenderer(state, "BM_CityFrame");
    // The first frame builds the geometry and uploads the textures.
    engineFrame(*b, r, 0.0f, false);
    // The library may call this function several times while it looks for an iteration count.
    // These times cover one call and feed its counters; append adds them to the totals main
    // prints.
    FrameTimes times;
    for (auto _ : state) {
        const auto start = FrameTimes::Clock::now();
        engineFrame(*b, r, nextTime(), false);
        times.add(FrameTimes::Clock::now() - start);
    }
    times.setCounters(state);
    b->mEngineTimes.append(times);
    // Nothing here fills mMeshes; it holds what the frame's own collection put there. Both
    // counters are read before the check frame, so they describe the last timed one.
    state.counters["meshes"] = static_cast<double>(b->mRequest.mMeshes.size());
    state.counters["draws"] = static_cast<double>(r.getFrameStatistics().mDrawCalls);
    // Outside the timed loop, so reading back does not count. Later calls replace the picture with
    // one of the same time.
    engineFrame(*b, r, kCheckTime, true);
}

// Shares of the engine's frame, nothing drawn: the application's vehicle
// moves with the frames' update, and the collection of the meshes.
void BM_CityUpdateOnly(benchmark::State& state) {
    Bench* b = bench(state, "BM_CityUpdateOnly");
    if (b == nullptr) {
        return;
    }
    for (auto _ : state) {
        const float time = nextTime();
        // Time advances with each iteration, so the vehicles have new transforms and the update
        // has real work to do.
        b->mEngine->moveVehicles(time);
        scene::updateFrames(b->mRequest.mRoots, time, true);
    }
}

void BM_CityCollectOnly(benchmark::State& state) {
    Bench* b = bench(state, "BM_CityCollectOnly");
    if (b == nullptr) {
        return;
    }
    std::vector<scene::Mesh*> meshes;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so after the first iteration the loop measures the
        // walk through the tree and not the growth of the vector.
        meshes.clear();
        scene::collectMeshes(b->mRequest.mRoots, meshes);
        benchmark::DoNotOptimize(meshes.data());
    }
}

// The two pictures of the check frame: the share of pixels that differ.
bool picturesAgree(benchmark::State& state, const renderer::PixelImage& engine, const renderer::PixelImage& raw) {
    // Fails on three grounds: different sizes, a picture that is mostly background, or too many
    // differing pixels. The reason goes into the benchmark's state, so a caller need not look at
    // the return value.
    if (engine.mWidth != raw.mWidth || engine.mHeight != raw.mHeight || engine.mPixels.size() != raw.mPixels.size()) {
        state.SkipWithError("the engine's picture and the raw program's are not of the same size");
        return false;
    }
    std::size_t differing = 0;
    std::size_t background = 0;
    // Gives the byte a clear colour becomes: 0.05 is 12.75 and rounds to 13, 0.1 is 25.5 and
    // rounds to 26. A driver may round a half the other way, so the background test below accepts
    // a difference of 1.
    const auto clear = [](float c) { return static_cast<int>(std::lround(c * 255.0f)); };
    for (std::size_t i = 0; i < engine.mPixels.size(); i += 4) {
        int worst = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            // Keeps the largest difference of red, green and blue; alpha is left out. (100, 50,
            // 30) against (101, 53, 30) gives 3, which is above the tolerance of 2, so the pixel
            // counts as differing.
            worst = std::max(worst, std::abs(int{engine.mPixels[i + c]} - int{raw.mPixels[i + c]}));
        }
        differing += worst > kChannelTolerance ? 1 : 0;
        bool isBackground = true;
        for (std::size_t c = 0; c < 3; ++c) {
            isBackground = isBackground && std::abs(int{engine.mPixels[i + c]} - clear(kClearColour[c])) <= 1;
        }
        background += isBackground ? 1 : 0;
    }
    const std::size_t pixels = engine.mPixels.size() / 4;
    // Set ahead of the checks below, so the number is there whether they pass or fail.
    state.counters["differing_pixels"] = static_cast<double>(differing);
    // Two empty pictures would agree perfectly, so agreement alone proves little. With 19,200
    // pixels, 9,600 of background still pass and 9,601 fail.
    if (background * 2 > pixels) {
        state.SkipWithError(("the engine's picture is mostly background (" + std::to_string(background) + " of " +
                             std::to_string(pixels) + " pixels): the city is not in view")
                                .c_str());
        return false;
    }
    // The limit is 0.005 x 19,200 = 96 pixels; 96 still pass and 97 fail.
    if (static_cast<double>(differing) > kDifferingShare * static_cast<double>(pixels)) {
        char message[200];
        std::snprintf(message, sizeof message,
                      "the pictures disagree: %zu of %zu pixels differ by more than %d in a channel", differing,
                      pixels, kChannelTolerance);
        state.SkipWithError(message);
        return false;
    }
    return true;
}

// Does nothing when the variable is unset or empty. A file that cannot be written is reported on
// stderr and does not fail the benchmark.
void writePictures(const renderer::PixelImage& engine, const renderer::PixelImage& raw) {
    const char* folder = std::getenv("NORVO_CITY_PICTURES");
    if (folder == nullptr || *folder == '\0') {
        return;
    }
    for (const auto& [name, image] : {std::pair{"city-engine.png", &engine}, std::pair{"city-raw.png", &raw}}) {
        std::string error;
        const norvo::os::ImageRows rows{image->mPixels.data(), static_cast<std::int32_t>(image->mWidth),
                                        static_cast<std::int32_t>(image->mHeight),
                                        static_cast<std::int64_t>(image->rowBytes()), 4};
        if (!norvo::os::Images::instance().writePng(std::string(folder) + "/" + name, rows, error)) {
            std::fprintf(stderr, "scene_frame_bench: %s\n", error.c_str());
        }
    }
}

void BM_CityRawOpenGL(benchmark::State& state) {
    Bench* b = bench(state, "BM_CityRawOpenGL");
    if (b == nullptr) {
        return;
    }
    GLRenderer& r = *norvo::bench::sharedRenderer(state, "BM_CityRawOpenGL");
    if (!b->mRawHasDrawn) {
        // Happens when BM_CityFrame was filtered out of the run. The first frame does the uploads,
        // the second is the one compared.
        if (b->mEnginePicture.mPixels.empty()) {
            // The reference picture, while the engine's state is still its own.
            engineFrame(*b, r, 0.0f, false);
            engineFrame(*b, r, kCheckTime, true);
        }
        // The camera does not move: its matrices, computed once.
        scene::Camera& camera = *b->mEngine->mCamera;
        city::Matrix view;
        city::Matrix projection;
        // The engine has drawn at least one frame by now, on either path above, so the camera's
        // world transform is up to date. The copy is the reverse of toTransform and relies on the
        // same matching layout.
        std::memcpy(view.data(), &camera.getInverseWorldTransform().mMatrix[0][0], sizeof view);
        std::memcpy(projection.data(), &camera.getProjection().mMatrix[0][0], sizeof projection);
        b->mRaw = std::make_unique<RawCity>(b->mPlan, r, view, projection);
        b->mRawHasDrawn = true;
    }
    RawCity& raw = *b->mRaw;
    // Repeated for each call of the benchmark, and followed by one untimed frame so that first-use
    // costs in the driver stay out of the times.
    raw.setUpStates();
    raw.drawFrame(0.0f);
    FrameTimes times;
    for (auto _ : state) {
        const auto start = FrameTimes::Clock::now();
        raw.drawFrame(nextTime());
        times.add(FrameTimes::Clock::now() - start);
    }
    times.setCounters(state);
    b->mRawTimes.append(times);
    state.counters["draws"] = static_cast<double>(raw.mDraws.size());
    // Same time as the engine's picture, read back at once while the target still holds it.
    raw.drawFrame(kCheckTime);
    const renderer::PixelImage picture = raw.readPixels();
    // Written before the comparison, so the files are there to look at when the pictures disagree.
    writePictures(b->mEnginePicture, picture);
    picturesAgree(state, b->mEnginePicture, picture);
}

} // namespace

int main(int argc, char** argv) {
    // Registration order is running order, which puts the engine's benchmarks before the raw one.
    // Real time is used for the two that draw, because CPU time would miss the waiting in glFinish
    // and work done on the driver's threads.
    benchmark::RegisterBenchmark("BM_CityFrame", BM_CityFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_CityUpdateOnly", BM_CityUpdateOnly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CityCollectOnly", BM_CityCollectOnly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CityRawOpenGL", BM_CityRawOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime();
    const int result =
        norvo::bench::runWithRatios(argc, argv, {{"BM_CityFrame", "BM_CityRawOpenGL", 1.3, true}});
    // Null when no city benchmark was selected or the setup failed, and then there is nothing to
    // print or free.
    if (gBench != nullptr) {
        gBench->mEngineTimes.print("BM_CityFrame");
        gBench->mRawTimes.print("BM_CityRawOpenGL");
        // Unbind, delete, then shut down: the target should not be bound when it is destroyed, and
        // the raw city's destructor still needs the renderer.
        gBench->mTarget->unbind();
        delete gBench;
        gBench = nullptr;
    }
    if (renderer::Renderer* instance = renderer::Renderer::getInstance()) {
        instance->shutdown();
    }
    return result;
}
