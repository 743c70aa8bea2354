#include "model/DrawList.h"

#include "model/Mesh.h"
#include "renderer/GeometryData.h"
#include "scene/Node.h"
#include "scene/properties/AlphaProperty.h"
#include "scene/properties/DepthProperty.h"
#include "scene/properties/PropertySet.h"
#include "scene/properties/TextureProperty.h"
#include "shading/Material.h"
#include "shading/Shader.h"
#include "shading/ShaderPass.h"
#include "texture/Stage.h"

#include <algorithm>
#include <cstddef>
#include <typeinfo>

namespace norvo::scene {

namespace {

using renderer::ShaderPass;

const Property* effective(const PropertySet& properties, std::int32_t kind) {
    const Property* property = properties.getProperty(kind);
    return property != nullptr ? property : Property::getDefault(kind);
}

// The property as its class: an exact type compares two pointers, only a
// subclass pays for the full cast.
template <typename T>
const T* as(const Property* property) {
    if (property != nullptr && typeid(*property) == typeid(T)) {
        return static_cast<const T*>(property);
    }
    return dynamic_cast<const T*>(property);
}

const renderer::Shader* shaderOf(Mesh& mesh) {
    renderer::Material* material = mesh.getMaterial();
    renderer::MaterialInfo* info = mesh.getMaterialInfo();
    return material != nullptr && info != nullptr ? material->getShaderFor(*info) : nullptr;
}

// A depth test under which the nearest fragment wins whatever the order
// (equal depths aside, which any order resolves the same for one surface).
bool orderFreeFunction(std::int32_t function) {
    return function == renderer::CMP_LESS || function == renderer::CMP_LEQUAL || function == renderer::CMP_EQUAL;
}

// The depth and blend requests a pass makes for the mesh; false when the
// pass leaves them as the previous draw had them.
bool passRequests(const ShaderPass& pass, const PropertySet& properties, renderer::DepthRecord& depth,
                  bool& blend) {
    switch (pass.mSources[ShaderPass::GROUP_DEPTH]) {
    case ShaderPass::SOURCE_PASS:
        depth = pass.mDepth;
        break;
    case ShaderPass::SOURCE_PROPERTIES: {
        const auto* property = as<properties::DepthProperty>(effective(properties, Property::KIND_DEPTH));
        if (property == nullptr) {
            return false;
        }
        depth.mEnabled = property->mEnabled;
        depth.mWriteEnabled = property->mWriteEnabled;
        depth.mFunction = property->mFunction;
        break;
    }
    default:
        return false;
    }
    switch (pass.mSources[ShaderPass::GROUP_BLEND]) {
    case ShaderPass::SOURCE_PASS:
        blend = pass.mBlend.mEnabled;
        break;
    case ShaderPass::SOURCE_PROPERTIES: {
        const auto* property = as<properties::AlphaProperty>(effective(properties, Property::KIND_ALPHA));
        if (property == nullptr) {
            return false;
        }
        blend = property->mBlendEnabled;
        break;
    }
    default:
        return false;
    }
    return true;
}

// Spreads a pointer over a field of the key: equal pointers give equal
// fields, different ones rarely do.
std::uint64_t field(const void* pointer, unsigned bits) {
    const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer) >> 4);
    return pointer == nullptr ? 0 : ((value * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

float viewDepth(const Mesh& mesh, const renderer::Transform& view) {
    const Sphere& bound = mesh.getWorldBound();
    const float* p = bound.mRadius > 0.0f ? bound.mCentre.data() : &mesh.getWorldTransform().mMatrix[3][0];
    return view.mMatrix[0][2] * p[0] + view.mMatrix[1][2] * p[1] + view.mMatrix[2][2] * p[2] + view.mMatrix[3][2];
}

} // namespace

DrawOrder classifyDraw(Mesh& mesh) {
    return classifyDraw(mesh, shaderOf(mesh));
}

DrawOrder classifyDraw(Mesh& mesh, const renderer::Shader* shader) {
    // A listener may change any state of any pass.
    if (shader == nullptr || shader->getListener() != nullptr || shader->getEnabledPassCount() <= 0) {
        return DrawOrder::kInOrder;
    }
    const PropertySet& properties = mesh.getEffectiveProperties();
    bool first = true;
    bool blended = false;
    for (std::size_t i = 0; i < shader->getPassCount(); ++i) {
        const ShaderPass& pass = *shader->getPass(i);
        if (!pass.isEnabled()) {
            continue;
        }
        renderer::DepthRecord depth;
        bool blend = false;
        if (!passRequests(pass, properties, depth, blend) || !depth.mEnabled || !orderFreeFunction(depth.mFunction)) {
            return DrawOrder::kInOrder;
        }
        if (first) {
            // An opaque first pass must write depth, so that what comes
            // later behind it is hidden whatever the order.
            if (!blend && !depth.mWriteEnabled) {
                return DrawOrder::kInOrder;
            }
            blended = blend;
            first = false;
        }
    }
    return blended ? DrawOrder::kBlended : DrawOrder::kOpaque;
}

std::uint64_t drawKey(Mesh& mesh) {
    return drawKey(mesh, shaderOf(mesh));
}

std::uint64_t drawKey(Mesh& mesh, const renderer::Shader* shader) {
    const renderer::Material* material = mesh.getMaterial();
    const void* texture = nullptr;
    if (const auto* textures =
            as<properties::TextureProperty>(mesh.getEffectiveProperties().getProperty(Property::KIND_TEXTURE))) {
        for (std::int32_t k = 0; k < properties::TextureProperty::kStageCount && texture == nullptr; ++k) {
            const texture::Stage* stage = textures->getStage(k);
            texture = stage != nullptr ? static_cast<const void*>(stage->getTexture()) : nullptr;
        }
    }
    const void* vertices = mesh.getMeshData();
    // The type record says what the render data is: no cast per mesh.
    const core::Object* data = mesh.getRenderData();
    if (data != nullptr && data->getType().isA(renderer::GeometryData::sType)) {
        vertices = static_cast<const renderer::GeometryData*>(data)->getVertexSource();
    }
    return (field(shader, 12) << 52) | (field(material, 14) << 38) | (field(texture, 18) << 20) | field(vertices, 20);
}

void sortDrawItems(std::vector<DrawItem>& items) {
    auto byKey = [](const DrawItem& a, const DrawItem& b) {
        if (a.mOrder != b.mOrder) {
            return a.mOrder < b.mOrder; // opaque before blended
        }
        if (a.mOrder == DrawOrder::kOpaque) {
            return a.mKey != b.mKey ? a.mKey < b.mKey : a.mIndex < b.mIndex;
        }
        // Most negative z is farthest.
        return a.mDepth != b.mDepth ? a.mDepth < b.mDepth : a.mIndex < b.mIndex;
    };
    auto begin = items.begin();
    while (begin != items.end()) {
        auto end = std::find_if(begin, items.end(), [](const DrawItem& item) { return item.mOrder == DrawOrder::kInOrder; });
        if (!std::is_sorted(begin, end, byKey)) {
            std::sort(begin, end, byKey);
        }
        begin = end == items.end() ? end : end + 1;
    }
}

void collectMeshes(const std::vector<Frame*>& roots, std::vector<Mesh*>& meshes) {
    // An explicit stack: a deep hierarchy does not recurse.
    std::vector<Frame*> pending;
    for (Frame* root : roots) {
        if (root == nullptr) {
            continue;
        }
        pending.push_back(root);
        while (!pending.empty()) {
            Frame* frame = pending.back();
            pending.pop_back();
            const Node* node = frame->asNode();
            // A node is never a mesh; a mesh of the exact class is told by
            // its type record: the full cast only for other leaves.
            if (node == nullptr) {
                if (typeid(*frame) == typeid(Mesh)) {
                    meshes.push_back(static_cast<Mesh*>(frame));
                } else if (auto* mesh = dynamic_cast<Mesh*>(frame)) {
                    meshes.push_back(mesh);
                }
            }
            if (node != nullptr) {
                const auto& children = node->getChildren();
                for (auto child = children.rbegin(); child != children.rend(); ++child) {
                    if (*child) {
                        pending.push_back(child->get());
                    }
                }
            }
        }
    }
}

void DrawList::sort() {
    auto sameInput = [](const DrawItem& a, const DrawItem& b) {
        return a.mMesh == b.mMesh && a.mKey == b.mKey && a.mOrder == b.mOrder;
    };
    const bool blended = std::any_of(mItems.begin(), mItems.end(),
                                     [](const DrawItem& item) { return item.mOrder == DrawOrder::kBlended; });
    if (!blended && mItems.size() == mGiven.size() &&
        std::equal(mItems.begin(), mItems.end(), mGiven.begin(), sameInput)) {
        mItems = mSorted;
        return;
    }
    mGiven = mItems;
    sortDrawItems(mItems);
    mSorted = mItems;
}

void DrawList::add(Mesh* mesh, const renderer::Transform& view) {
    if (mesh == nullptr) {
        return;
    }
    DrawItem item;
    item.mMesh = mesh;
    item.mIndex = static_cast<std::uint32_t>(mItems.size());
    const renderer::Shader* shader = shaderOf(*mesh);
    item.mOrder = classifyDraw(*mesh, shader);
    item.mKey = drawKey(*mesh, shader);
    if (item.mOrder == DrawOrder::kBlended) {
        item.mDepth = viewDepth(*mesh, view);
        // No place far to near: it stays where it was given.
        if (item.mDepth != item.mDepth) {
            item.mOrder = DrawOrder::kInOrder;
            item.mDepth = 0.0f;
        }
    }
    mItems.push_back(item);
}

} // namespace norvo::scene
