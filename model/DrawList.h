#pragma once
// A frame's meshes as a list of draw items, each with a sort key made of
// what drawing it sets up (shader, material, first texture, vertex
// buffer), drawn in an order that makes equal set-ups neighbours: opaque
// meshes by key, blended ones back to front. A mesh whose passes depend on
// what was drawn before it (or that cannot be classified) keeps its place:
// the sort never moves anything across it.

#include "renderer/Transform.h"

#include <cstdint>
#include <vector>

namespace norvo::renderer {
class Shader;
}

namespace norvo::scene {

class Frame;
class Mesh;

enum class DrawOrder : std::uint8_t {
    kOpaque,  // depth-tested and -written, not blended: any order gives the same pixels
    kBlended, // blends onto what is behind it: drawn after the opaque ones, far to near
    kInOrder, // depends on order or unknown: stays where it was given
};

struct DrawItem {
    Mesh* mMesh = nullptr;
    // Equal keys share shader, material, first texture and vertex buffer
    // (different ones may share a key; that costs state changes, not pixels).
    std::uint64_t mKey = 0;
    // View-space z of the mesh's centre (the camera looks down -z).
    float mDepth = 0.0f;
    // Position in the given order: ties keep it.
    std::uint32_t mIndex = 0;
    DrawOrder mOrder = DrawOrder::kInOrder;
};

// How the mesh's material lets it be reordered, from its shader's enabled
// passes and the mesh's effective depth and alpha properties.
DrawOrder classifyDraw(Mesh& mesh);
// The same with the mesh's shader already looked up (null: in order).
DrawOrder classifyDraw(Mesh& mesh, const renderer::Shader* shader);

// The sort key of the mesh's set-up.
std::uint64_t drawKey(Mesh& mesh);
std::uint64_t drawKey(Mesh& mesh, const renderer::Shader* shader);

// Sorts in place: between two in-order items (and the list's ends) the
// opaque items by key, then the blended ones from far to near; in-order
// items stay at their positions relative to everything else. Ties keep the
// given order.
void sortDrawItems(std::vector<DrawItem>& items);

// Appends the Mesh frames under each root (the root itself included),
// depth first, children in their order. Null roots are skipped.
void collectMeshes(const std::vector<Frame*>& roots, std::vector<Mesh*>& meshes);

class DrawList {
public:
    // Forgets the items; the storage stays for the next frame.
    void clear() { mItems.clear(); }
    // Appends a mesh with its class, key and depth through view (world to
    // camera, as OpenGL loads it). Null meshes are skipped.
    void add(Mesh* mesh, const renderer::Transform& view);
    // As sortDrawItems. A list given as in the frame before (the same
    // meshes, keys and classes, nothing blended) takes that frame's order
    // without sorting again.
    void sort();
    const std::vector<DrawItem>& items() const { return mItems; }

private:
    std::vector<DrawItem> mItems;
    // The frame before: its items as given and as sorted.
    std::vector<DrawItem> mGiven;
    std::vector<DrawItem> mSorted;
};

} // namespace norvo::scene
