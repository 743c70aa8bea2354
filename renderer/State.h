#pragma once
// The portable values of the fixed-function render states. Each state keeps
// two records: what the device has now ("current") and what its owner wants
// ("requested"); a device implementation moves the device from one to the
// other with as few calls as it can, and reads the device back on demand.

#include "renderer/RendererSettings.h"

#include <cstdint>

namespace norvo::texture {
class Stage;
}

namespace norvo::renderer {

// Indices of the translation tables. Values from streams may lie outside
// them; a device maps such values to the table's default.
enum CompareFunction : std::int32_t {
    CMP_NEVER = 0,
    CMP_LESS = 1,
    CMP_EQUAL = 2,
    CMP_LEQUAL = 3,
    CMP_GREATER = 4,
    CMP_NOTEQUAL = 5,
    CMP_GEQUAL = 6,
    CMP_ALWAYS = 7, // 8 to 11 mean the same
};

enum BlendFactor : std::int32_t {
    BLEND_ZERO = 0,
    BLEND_ONE = 1,
    BLEND_SRC_COLOR = 2,
    BLEND_DST_COLOR = 3,
    BLEND_ONE_MINUS_SRC_COLOR = 4,
    BLEND_ONE_MINUS_DST_COLOR = 5,
    BLEND_SRC_ALPHA = 6,
    BLEND_DST_ALPHA = 7,
    BLEND_ONE_MINUS_SRC_ALPHA = 8,
    BLEND_ONE_MINUS_DST_ALPHA = 9,
    BLEND_SRC_ALPHA_SATURATE = 10,
    BLEND_CONSTANT_COLOR = 11,
    BLEND_ONE_MINUS_CONSTANT_COLOR = 12,
    BLEND_CONSTANT_ALPHA = 13,
    BLEND_ONE_MINUS_CONSTANT_ALPHA = 14,
};

enum Face : std::int32_t {
    FACE_FRONT = 0,
    FACE_BACK = 1,
    FACE_FRONT_AND_BACK = 2,
};

enum PolygonMode : std::int32_t {
    POLYGON_POINT = 0,
    POLYGON_LINE = 1,
    POLYGON_FILL = 2,
};

// Bits of the polygon offset modes.
enum PolygonOffset : std::int32_t {
    OFFSET_POINT = 1,
    OFFSET_LINE = 2,
    OFFSET_FILL = 4,
};

class State {
public:
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    virtual ~State();

    // Compares the requested values with those of another state of the same
    // kind (false for another kind).
    virtual bool equals(const State& other) const = 0;
    // Brings the device to the requested values.
    virtual void apply() = 0;
    // Reads the device into current, then (except the texture state) copies
    // current into requested.
    virtual void readBack() = 0;
};

// A state of one kind: the current and the requested record. `equals`
// compares the requested records by the kind's sameRequest.
template <typename R>
class MirroredState : public State {
public:
    using Record = R;

    Record& requested() { return mRequested; }
    const Record& requested() const { return mRequested; }
    const Record& current() const { return mCurrent; }
    // Moves on whenever current may have changed: implementations count
    // every apply and readBack, so a cache keyed on it cannot go stale.
    std::uint64_t revision() const { return mRevision; }

    bool equals(const State& other) const override {
        const auto* state = dynamic_cast<const MirroredState*>(&other);
        return state != nullptr && sameRequest(mRequested, state->mRequested);
    }

protected:
    Record mCurrent;
    Record mRequested;
    std::uint64_t mRevision = 0;
};

struct DepthRecord {
    bool mEnabled = false;
    bool mWriteEnabled = true;
    // Requested: use near and far below. Current: a range other than the
    // default one is active.
    bool mCustomRange = false;
    float mNear = 0.0f;
    float mFar = 1.0f;
    std::int32_t mFunction = CMP_LESS;
};
// Enabled, write enabled, function and the custom-range request; near and
// far do not take part.
bool sameRequest(const DepthRecord& a, const DepthRecord& b);

class DepthState : public MirroredState<DepthRecord> {
public:
    // The depth range of the current camera, when it has one. The renderer
    // sets it with its camera; without a camera there is no range of its own.
    struct CameraRange {
        bool mOwnRange = false;
        float mNear = 0.0f;
        float mFar = 1.0f;
    };

    void setCameraRange(const CameraRange& range) { mCamera = range; }
    const CameraRange& getCameraRange() const { return mCamera; }

protected:
    CameraRange mCamera;
};

struct BlendRecord {
    bool mEnabled = false;
    std::int32_t mSource = BLEND_ONE;
    std::int32_t mDestination = BLEND_ZERO;
};
bool sameRequest(const BlendRecord& a, const BlendRecord& b);

class BlendState : public MirroredState<BlendRecord> {};

struct AlphaRecord {
    bool mEnabled = false;
    std::int32_t mFunction = CMP_ALWAYS;
    float mReference = 0.0f;
};
bool sameRequest(const AlphaRecord& a, const AlphaRecord& b);

class AlphaState : public MirroredState<AlphaRecord> {};

struct CullRecord {
    bool mCullEnabled = false;
    std::int32_t mFace = FACE_BACK;
    bool mScissorEnabled = false;
    // y counts from the top of the target.
    std::int32_t mX = 0;
    std::int32_t mY = 0;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
};
bool sameRequest(const CullRecord& a, const CullRecord& b);

class CullState : public MirroredState<CullRecord> {
public:
    // The viewport the scissor rectangle was last converted against.
    const Viewport* getScissorViewport() const { return mScissorViewport; }

protected:
    const Viewport* mScissorViewport = nullptr;
};

struct MaterialRecord {
    // Bits of the colour mask.
    static constexpr std::int32_t kColorWrites = 1; // red, green and blue
    static constexpr std::int32_t kAlphaWrites = 2;

    bool mLighting = false;
    float mAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float mDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float mEmission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Red, green, blue, then the shininess: the material's specular
    // parameter reads these four floats.
    float mSpecular[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t mColorMask = kColorWrites | kAlphaWrites;

    float shininess() const { return mSpecular[3]; }
    void setShininess(float shininess) { mSpecular[3] = shininess; }
};
// Lighting, diffuse, emission, specular, shininess and colour mask; the
// ambient colour does not take part.
bool sameRequest(const MaterialRecord& a, const MaterialRecord& b);

class MaterialState : public MirroredState<MaterialRecord> {
public:
    static constexpr std::int32_t kColorWrites = MaterialRecord::kColorWrites;
    static constexpr std::int32_t kAlphaWrites = MaterialRecord::kAlphaWrites;

    // The colour last sent with glColor4fv.
    const float* getLastColor() const { return mLastColor; }

protected:
    float mLastColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

struct PolygonRecord {
    std::int32_t mFace = FACE_FRONT_AND_BACK;
    std::int32_t mMode = POLYGON_FILL;
    std::int32_t mOffsetModes = 0; // PolygonOffset bits
    float mOffsetFactor = 0.0f;
    float mOffsetUnits = 0.0f;
};
bool sameRequest(const PolygonRecord& a, const PolygonRecord& b);

class PolygonState : public MirroredState<PolygonRecord> {};

// One requested and one current stage per texture unit. The stages belong to
// the implementation: texture/ builds on this folder.
class TextureState : public State {
public:
    std::int32_t getUnitCount() const { return mUnits; }
    // The requested stage of a unit, or null outside 0 .. units - 1.
    virtual texture::Stage* getStage(std::int32_t unit) = 0;
    // The stage the device has now, or null outside 0 .. units - 1.
    virtual const texture::Stage* getCurrentStage(std::int32_t unit) const = 0;
    // Drops the texture of every requested stage; the next apply unbinds
    // them and drops the current ones.
    virtual void releaseTextures() = 0;

protected:
    explicit TextureState(std::int32_t units) : mUnits(units > 0 ? units : 0) {}

    std::int32_t mUnits;
};

// One state of each kind.
class StateSet {
public:
    // Bits of apply.
    static constexpr std::uint32_t kDepth = 1;
    static constexpr std::uint32_t kBlend = 2;
    static constexpr std::uint32_t kAlpha = 4;
    static constexpr std::uint32_t kCull = 8;
    static constexpr std::uint32_t kMaterial = 16;
    static constexpr std::uint32_t kPolygon = 32;
    static constexpr std::uint32_t kTexture = 64;
    static constexpr std::uint32_t kAll = 127;

    StateSet() = default;
    StateSet(const StateSet&) = delete;
    StateSet& operator=(const StateSet&) = delete;
    virtual ~StateSet();

    // Applies the named states in the order depth, blend, alpha, cull,
    // material, polygon, texture.
    virtual void apply(std::uint32_t bits);
    // readBack on every state, in the same order.
    virtual void readBackAll();

    DepthState& getDepthState() const { return *mDepth; }
    BlendState& getBlendState() const { return *mBlend; }
    AlphaState& getAlphaState() const { return *mAlpha; }
    CullState& getCullState() const { return *mCull; }
    MaterialState& getMaterialState() const { return *mMaterial; }
    PolygonState& getPolygonState() const { return *mPolygon; }
    TextureState& getTextureState() const { return *mTexture; }

protected:
    // The implementation owns the objects and points these at them.
    DepthState* mDepth = nullptr;
    BlendState* mBlend = nullptr;
    AlphaState* mAlpha = nullptr;
    CullState* mCull = nullptr;
    MaterialState* mMaterial = nullptr;
    PolygonState* mPolygon = nullptr;
    TextureState* mTexture = nullptr;
};

} // namespace norvo::renderer
