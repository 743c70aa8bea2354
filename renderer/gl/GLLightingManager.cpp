/*
 * Turns a requested list of lights into OpenGL's fixed-function light state and mirrors the values
 * into the global shader parameters. Callers fill the requested list; update compares it with the
 * applied one and, when it has to be sent, runs applyLights, swaps the two lists and empties the
 * new requested one. A light's index in the list is also its OpenGL light number and its element
 * in the shader parameters. applyLights reads the applied list to learn which slots are already
 * enabled, so it has to run before the swap.
 */
#include "renderer/gl/GLLightingManager.h"

#include "renderer/ShaderParameter.h"
#include "renderer/gl/GLRenderer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace norvo::renderer::gl {

namespace {

constexpr float kDegreesPerRadian = 57.29583f;
constexpr float kNoCone = 180.0f;

// OpenGL defines its light names as consecutive values, so light i is GL_LIGHT0 + i.
GLenum lightName(std::uint32_t i) {
    return static_cast<GLenum>(GL_LIGHT0 + i);
}

// The light parameters the manager writes; null before the renderer sized them.
struct LightParameters {
    ShaderParameterVector4* positions;
    ShaderParameterVector4* spotDirections;
    ShaderParameterVector4* spotValues;
    ShaderParameterVector3* attenuations;
    ShaderParameterVector4* colours;
    ShaderParameterFloat* intensities;
    ShaderParameterVector4* globalAmbient;

    static LightParameters fetch() {
        const GlobalParameters& table = GlobalParameters::instance();
        // The initialisers must follow the order of the fields: several share one type, so two
        // swapped entries would still compile.
        return {table.getAs<ShaderParameterVector4>(PM_LIGHT_POSITIONS),
                table.getAs<ShaderParameterVector4>(PM_SPOT_DIRECTIONS),
                table.getAs<ShaderParameterVector4>(PM_SPOT_VALUES),
                table.getAs<ShaderParameterVector3>(PM_LIGHT_ATTENUATIONS),
                table.getAs<ShaderParameterVector4>(PM_LIGHT_COLORS),
                table.getAs<ShaderParameterFloat>(PM_LIGHT_INTENSITIES),
                table.getAs<ShaderParameterVector4>(PM_GLOBAL_AMBIENT)};
    }
};

// Element i of the parameter becomes the values; a change is counted.
template <typename Parameter>
void publish(Parameter* parameter, std::uint32_t i, const float* values) {
    if (parameter == nullptr) {
        return;
    }
    if (float* element = parameter->element(i)) {
        // The length comes from the parameter type, not from the caller: values must hold at least
        // kComponentCount floats.
        std::copy(values, values + Parameter::kComponentCount, element);
        parameter->markChanged();
    }
}

template <typename Parameter>
void setCount(Parameter* parameter, std::uint32_t count) {
    if (parameter != nullptr) {
        parameter->setUsedCount(count);
    }
}

} // namespace

// Both lists get their full size here, filled with null references; from then on the two counts
// alone say how many entries are in use.
GLLightingManager::GLLightingManager(GLRenderer& renderer, std::uint32_t capacity, bool separateSpecular)
    : mCapacity(capacity), mApplied(capacity), mRequested(capacity), mRenderer(renderer) {
    const GLDispatch& gl = mRenderer.gl();
    // OpenGL 1.1 knows no colour control and raises GL_INVALID_ENUM for it.
    if (separateSpecular) {
        gl.LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    }
    // This and the ambient below send the initial values of mLocalViewer and mGlobalAmbient, so
    // the members match OpenGL from the start. Later calls skip a value equal to the member and
    // rely on that.
    gl.LightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, mGlobalAmbient);
    gl.Enable(GL_LIGHTING);
    // An empty applied list stands for every slot being off; sendLight enables a slot only when it
    // was not applied before.
    for (std::uint32_t i = 0; i < mCapacity; ++i) {
        gl.Disable(lightName(i));
    }
}

GLLightingManager::~GLLightingManager() = default;

void GLLightingManager::setLocalViewer(bool localViewer) {
    if (localViewer != mLocalViewer) {
        mRenderer.gl().LightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, localViewer ? 1 : 0);
        mLocalViewer = localViewer;
    }
}

// Switches OpenGL only; the mLightingOn flag is kept separately and does not change here.
void GLLightingManager::setLightingEnabled(bool enabled) {
    if (enabled) {
        mRenderer.gl().Enable(GL_LIGHTING);
    } else {
        mRenderer.gl().Disable(GL_LIGHTING);
    }
}

std::uint32_t GLLightingManager::setRequestedLights(scene::FX* const* lights, std::uint32_t count) {
    // Empty entries are skipped: the list that is applied holds lights only.
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < count && kept < mCapacity; ++i) {
        if (lights[i] == nullptr) {
            continue;
        }
        // A pass that names the same lights again touches no reference count.
        if (mRequested[kept].get() != lights[i]) {
            mRequested[kept] = lights[i];
        }
        ++kept;
    }
    // A shorter list must not keep the lights of a longer one before it: 2 lights after 5 empties
    // slots 2 to 4.
    for (std::uint32_t i = kept; i < mRequestedCount; ++i) {
        mRequested[i] = nullptr;
    }
    mRequestedCount = kept;
    return kept;
}

bool GLLightingManager::addRequestedLight(scene::FX& light) {
    if (mRequestedCount >= mCapacity) {
        return false;
    }
    mRequested[mRequestedCount++] = &light;
    return true;
}

void GLLightingManager::clearRequestedLights() {
    // Drops the references too, so a light the pass no longer names can go.
    for (std::uint32_t i = 0; i < mRequestedCount; ++i) {
        mRequested[i] = nullptr;
    }
    mRequestedCount = 0;
}

void GLLightingManager::update(std::uint32_t bits) {
    if ((bits & 0xFFFFu) == 0) {
        return;
    }
    const bool newFrame = mRenderer.getFrameNumber() != mLastFrame;
    // The order counts: the same lights in another order are a different list, since each index is
    // a slot of its own.
    const bool equal = mRequestedCount == mAppliedCount &&
                       std::equal(mRequested.begin(), mRequested.begin() + mRequestedCount, mApplied.begin());
    // An equal list is sent again in a new frame, except an empty one, which has no position to
    // refresh.
    if (equal && (!newFrame || mRequestedCount == 0)) {
        return;
    }
    applyLights();
    // The requested list becomes the applied one; the old applied array,
    // emptied of its references, takes the next request.
    std::swap(mApplied, mRequested);
    // The counts move with their arrays, so the clearing below drops just the references the old
    // applied list held.
    std::swap(mAppliedCount, mRequestedCount);
    clearRequestedLights();
}

// For example, 45 stays 45, 120 becomes 90, 200 becomes 180 and -5 becomes 0.
float GLLightingManager::clampCutOff(float degrees) {
    // A cone wider than OpenGL's 90 degrees lights the hemisphere; 180 and
    // anything not a number mean no cone.
    if (std::isnan(degrees) || degrees >= kNoCone) {
        return kNoCone;
    }
    return std::clamp(degrees, 0.0f, 90.0f);
}

float GLLightingManager::clampExponent(float exponent) {
    // std::clamp would pass a NaN through, because comparisons with it are false. It becomes 0,
    // which spreads the light evenly over the cone.
    return std::isnan(exponent) ? 0.0f : std::clamp(exponent, 0.0f, 128.0f);
}

float GLLightingManager::clampAttenuation(float attenuation) {
    return std::isnan(attenuation) || attenuation < 0.0f ? 0.0f : attenuation;
}

namespace {

// Directional, point and spot lights; a kind outside them (kept raw from a
// stream) lights nothing.
bool lightsAnything(const scene::FX& light) {
    const std::int32_t kind = light.getKind();
    return kind == scene::Effect::KIND_DIRECTIONAL || kind == scene::Effect::KIND_POINT ||
           kind == scene::Effect::KIND_SPOT;
}

} // namespace

// Needs the view matrix alone as the current modelview matrix, as applyLights arranges: OpenGL
// transforms a position or spot direction at the moment of the call and keeps the eye-space
// result. wasApplied tells that the slot is already enabled.
void GLLightingManager::sendLight(std::uint32_t i, const scene::FX& light, bool wasApplied) {
    const GLDispatch& gl = mRenderer.gl();
    const LightParameters parameters = LightParameters::fetch();
    const GLenum name = lightName(i);
    // A colour and intensity the file gave the light apply over the parameters.
    const scene::Effect::LightParameters values = light.getAppliedLightParameters();
    const float h = lightsAnything(light) ? values.mIntensity : 0.0f;
    // Colour (1, 0.5, 0.25) at intensity 2 gives (2, 1, 0.5, 2): the fourth component is the
    // intensity itself. An unknown kind has h = 0 and turns black, though its slot stays enabled.
    const float diffuse[4] = {values.mColour[0] * h, values.mColour[1] * h, values.mColour[2] * h, h};
    static constexpr float kNoAmbient[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    if (!wasApplied) {
        gl.Enable(name);
    }
    // The ambient share of each light is summed into the global ambient by applyLights; giving it
    // to the light as well would count it twice.
    gl.Lightfv(name, GL_AMBIENT, kNoAmbient);
    gl.Lightfv(name, GL_DIFFUSE, diffuse);
    gl.Lightfv(name, GL_SPECULAR, diffuse);
    publish(parameters.colours, i, diffuse);
    publish(parameters.intensities, i, &h);

    const auto& world = light.getWorldTransform().mMatrix;
    // Row 2 of the world matrix is the direction the light points along, row 3 its place.
    const float* axis = world[2];
    const float position[4] = {world[3][0], world[3][1], world[3][2], 1.0f};
    const float attenuation[3] = {clampAttenuation(values.mAttenuation[0]), clampAttenuation(values.mAttenuation[1]),
                                  clampAttenuation(values.mAttenuation[2])};
    const auto sendAttenuation = [&] {
        publish(parameters.attenuations, i, attenuation);
        gl.Lightf(name, GL_CONSTANT_ATTENUATION, attenuation[0]);
        gl.Lightf(name, GL_LINEAR_ATTENUATION, attenuation[1]);
        gl.Lightf(name, GL_QUADRATIC_ATTENUATION, attenuation[2]);
    };

    switch (light.getKind()) {
    case scene::Effect::KIND_DIRECTIONAL: {
        // Shaders get the axis the light points along; OpenGL wants the
        // direction towards the light.
        publish(parameters.positions, i, axis);
        // With w = 0 OpenGL takes the vector as a direction and applies no attenuation, so factors
        // left by the slot's last light have no effect and need no reset.
        const float towards[4] = {-axis[0], -axis[1], -axis[2], 0.0f};
        gl.Lightfv(name, GL_POSITION, towards);
        // Without this a slot that last held a spot light would keep its cone.
        gl.Lightf(name, GL_SPOT_CUTOFF, kNoCone);
        break;
    }
    case scene::Effect::KIND_POINT:
        gl.Lightfv(name, GL_POSITION, position);
        publish(parameters.positions, i, position);
        sendAttenuation();
        gl.Lightf(name, GL_SPOT_CUTOFF, kNoCone);
        break;
    case scene::Effect::KIND_SPOT: {
        const float exponent = clampExponent(values.mSpotExponent);
        // The second value reaches shaders only; no OpenGL call here takes it.
        const float spotValues[4] = {exponent, values.mSecondSpotValue, 0.0f, 0.0f};
        publish(parameters.positions, i, position);
        publish(parameters.spotDirections, i, axis);
        publish(parameters.spotValues, i, spotValues);
        gl.Lightfv(name, GL_POSITION, position);
        gl.Lightfv(name, GL_SPOT_DIRECTION, axis);
        gl.Lightf(name, GL_SPOT_EXPONENT, exponent);
        // The angle is in radians up to here: 0.5 becomes about 28.6 degrees, while 2.0 becomes
        // about 114.6 and is clamped to 90.
        gl.Lightf(name, GL_SPOT_CUTOFF, clampCutOff(values.mCutOffAngle * kDegreesPerRadian));
        sendAttenuation();
        break;
    }
    default: {
        // Black, and every value defined: nothing of the slot's last light
        // (its place, cone or fall-off) is left behind.
        static constexpr float kAlongZ[4] = {0.0f, 0.0f, 1.0f, 0.0f};
        // The divisor is constant + linear * d + quadratic * d * d, so these values make it 1 at
        // every distance.
        static constexpr float kNoFallOff[3] = {1.0f, 0.0f, 0.0f};
        publish(parameters.positions, i, kAlongZ);
        publish(parameters.attenuations, i, kNoFallOff);
        gl.Lightfv(name, GL_POSITION, kAlongZ);
        gl.Lightf(name, GL_SPOT_CUTOFF, kNoCone);
        gl.Lightf(name, GL_CONSTANT_ATTENUATION, kNoFallOff[0]);
        gl.Lightf(name, GL_LINEAR_ATTENUATION, kNoFallOff[1]);
        gl.Lightf(name, GL_QUADRATIC_ATTENUATION, kNoFallOff[2]);
        break;
    }
    }
}

// Returns the number of lights sent plus the number switched off, and leaves both lists as they
// are. With A, B, C applied and A, D requested in the same frame, D is sent to slot 1, slot 2 is
// disabled and the result is 2.
std::uint32_t GLLightingManager::applyLights() {
    const GLDispatch& gl = mRenderer.gl();
    const std::uint32_t frame = mRenderer.getFrameNumber();
    // Compared before mLastFrame is overwritten; afterwards every frame would look like the old
    // one.
    const bool newFrame = frame != mLastFrame;
    mLastFrame = frame;

    std::uint32_t changes = 0;
    float ambient[3] = {0.0f, 0.0f, 0.0f};
    if (mRequestedCount > 0) {
        // Positions and directions are given in world space: OpenGL takes
        // them through the view matrix alone.
        GLint matrixMode = GL_MODELVIEW;
        // The caller's matrix mode is remembered and put back below, as the push and pop work on
        // the modelview stack.
        gl.GetIntegerv(GL_MATRIX_MODE, &matrixMode);
        gl.MatrixMode(GL_MODELVIEW);
        gl.PushMatrix();
        gl.LoadMatrixf(mRenderer.getViewMatrix().data());
        for (std::uint32_t i = 0; i < mRequestedCount; ++i) {
            const scene::FX& light = *mRequested[i];
            const scene::Effect::LightParameters values = light.getAppliedLightParameters();
            // Summed for every requested light, also one that is not sent again, because the total
            // is rebuilt on each call. Intensity 2 and ambient factor 0.1 with colour (1, 0.5, 0)
            // add (0.2, 0.1, 0).
            const float share = lightsAnything(light) ? values.mIntensity * values.mAmbientFactor : 0.0f;
            for (int c = 0; c < 3; ++c) {
                ambient[c] += values.mColour[c] * share;
            }
            const bool wasApplied = i < mAppliedCount && mApplied[i] != nullptr;
            if (!wasApplied || mApplied[i].get() != &light || newFrame) {
                ++changes;
                sendLight(i, light, wasApplied);
            }
        }
        gl.PopMatrix();
        gl.MatrixMode(static_cast<GLenum>(matrixMode));
    }

    const LightParameters parameters = LightParameters::fetch();
    const float globalAmbient[4] = {ambient[0], ambient[1], ambient[2], 1.0f};
    if (!std::equal(globalAmbient, globalAmbient + 4, mGlobalAmbient)) {
        std::copy(globalAmbient, globalAmbient + 4, mGlobalAmbient);
        gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, mGlobalAmbient);
        publish(parameters.globalAmbient, 0, globalAmbient);
    } else if (parameters.globalAmbient != nullptr && parameters.globalAmbient->element(0) != nullptr &&
               !std::equal(globalAmbient, globalAmbient + 4, parameters.globalAmbient->element(0))) {
        // OpenGL already holds this ambient but the shader parameter does not: the constructor,
        // for one, sends the initial value to OpenGL alone.
        publish(parameters.globalAmbient, 0, globalAmbient);
    }

    setCount(parameters.positions, mRequestedCount);
    setCount(parameters.spotDirections, mRequestedCount);
    setCount(parameters.spotValues, mRequestedCount);
    setCount(parameters.attenuations, mRequestedCount);
    setCount(parameters.colours, mRequestedCount);

    // After the swap in update these slots lie past the applied count, so sendLight enables them
    // again when they are next used.
    for (std::uint32_t i = mRequestedCount; i < mAppliedCount; ++i) {
        if (mApplied[i] != nullptr) {
            gl.Disable(lightName(i));
            ++changes;
        }
    }
    return changes;
}

} // namespace norvo::renderer::gl
