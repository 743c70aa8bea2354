/*
 * Keeps two stages per texture unit: a requested one that callers edit through getStage, and a
 * current one that records what was last sent to OpenGL. apply walks the handed-out units,
 * resolves each requested texture to one with data on this renderer, sends the differences and
 * copies them into the current stage. Enabled texture matrices and camera reflections are not
 * compared but sent again on each apply. Texture calls act on the active unit, so select comes
 * before a unit's work. Code that reads the current stages must run after apply to see new
 * requests.
 */
#include "renderer/gl/GLTextureState.h"

#include "core/Logger.h"
#include "renderer/ShaderParameter.h"
#include "renderer/gl/GLFeature.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLStateTables.h"
#include "renderer/gl/GLStates.h"
#include "renderer/gl/GLTextureData.h"
#include "texture/Stage.h"
#include "texture/Texture.h"
#include "texture/TextureException.h"
#include "texture/TexturePool.h"

#include <algorithm>

namespace norvo::renderer::gl {

namespace {

using texture::Stage;
using texture::Texture;

constexpr std::int32_t kFirstStageMeaning = PM_TEXTURE_STAGE_FIRST;
constexpr std::int32_t kLastStageMeaning = PM_TEXTURE_STAGE_LAST;

// The OpenGL object and target of a texture's data, when it is this renderer's.
const GLTextureData* glDataOf(const Texture* texture, const GLRenderer& renderer) {
    if (texture == nullptr) {
        return nullptr;
    }
    // Data made by another renderer counts as none, because its object name belongs to that
    // renderer. drawable then uploads the texture for this one.
    const auto* data = dynamic_cast<const GLTextureData*>(texture->getTextureData());
    return data != nullptr && data->isOf(&renderer) ? data : nullptr;
}

} // namespace

// Switches to GL_TEXTURE on first need and restores the saved mode however
// the work ends, so an apply without matrix work sends no mode calls.
class GLTextureState::TextureMatrixMode {
public:
    explicit TextureMatrixMode(const GLDispatch& gl) : mGL(gl) {}
    ~TextureMatrixMode() {
        if (mEntered) {
            mGL.MatrixMode(mSaved);
        }
    }
    TextureMatrixMode(const TextureMatrixMode&) = delete;
    TextureMatrixMode& operator=(const TextureMatrixMode&) = delete;

    // Repeated calls return at once. Saving again would store GL_TEXTURE as the previous mode, and
    // the destructor would then restore the wrong one.
    void enter() {
        if (mEntered) {
            return;
        }
        // If the query is refused it writes nothing, and the model-view mode set here is what gets
        // restored.
        GLint saved = GL_MODELVIEW;
        mGL.GetIntegerv(GL_MATRIX_MODE, &saved);
        mSaved = static_cast<GLenum>(saved);
        mGL.MatrixMode(GL_TEXTURE);
        mEntered = true;
    }

private:
    const GLDispatch& mGL;
    GLenum mSaved = GL_MODELVIEW;
    bool mEntered = false;
};

// Creates the stages first, since the reset loop further down writes into the current ones. The
// reset puts OpenGL and the current stages in the same untextured starting position, which apply
// relies on when it compares textures and skips empty units.
GLTextureState::GLTextureState(GLRenderer& renderer, std::int32_t units)
    : TextureState(units),
      mRenderer(renderer),
      mGL(renderer.gl()),
      mActiveTexture(renderer.getExtensions().entries().mMultitexture.ActiveTexture),
      mEnabledTargets(static_cast<std::size_t>(mUnits), 0),
      mCoordinateUnits(mUnits) {
    for (std::int32_t unit = 0; unit < mUnits; ++unit) {
        // Units beyond the last stage meaning share that meaning instead of running past the
        // range.
        const std::int32_t meaning = std::min(kFirstStageMeaning + unit, kLastStageMeaning);
        for (auto* stages : {&mRequested, &mCurrent}) {
            stages->emplace_back(new Stage());
            stages->back()->setMeaning(meaning);
        }
    }
    // Errors left by earlier calls are taken first, so that the check after the query reports on
    // the query alone.
    drainErrors();
    // A refused query, or an answer of zero, leaves every unit with coordinate work. With 16 units
    // and an answer of 8, units 0 to 7 take matrices and texgen, while 8 to 15 take textures and
    // combine settings only.
    GLint coordinates = mUnits;
    mGL.GetIntegerv(GL_MAX_TEXTURE_COORDS, &coordinates);
    if (mGL.GetError() == GL_NO_ERROR && coordinates > 0) {
        mCoordinateUnits = std::min(mUnits, static_cast<std::int32_t>(coordinates));
    }

    TextureMatrixMode matrixMode(mGL);
    matrixMode.enter();
    if (renderer.getExtensions().isSupported(kFeatureMultitexture)) {
        for (std::int32_t unit = 0; unit < mUnits && canSelect(unit); ++unit) {
            select(unit);
            mGL.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        }
    }
    for (std::int32_t unit = 0; unit < mUnits && canSelect(unit); ++unit) {
        select(unit);
        mGL.BindTexture(GL_TEXTURE_2D, 0);
        mGL.Disable(GL_TEXTURE_2D);
        if (unit < mCoordinateUnits) {
            mGL.LoadIdentity();
        }
        mCurrent[static_cast<std::size_t>(unit)]->setTexture(nullptr);
    }
    drainErrors();
}

GLTextureState::~GLTextureState() = default;

// Compares requested stages only. What happens to be bound at the moment plays no part, so two
// states with the same requests are equal before and after an apply.
bool GLTextureState::equals(const State& other) const {
    const auto* state = dynamic_cast<const GLTextureState*>(&other);
    if (state == nullptr || state->mUnits != mUnits) {
        return false;
    }
    for (std::size_t i = 0; i < mRequested.size(); ++i) {
        if (!mRequested[i]->equals(*state->mRequested[i])) {
            return false;
        }
    }
    return true;
}

texture::Stage* GLTextureState::getStage(std::int32_t unit) {
    if (unit < 0 || unit >= mUnits) {
        return nullptr;
    }
    // The count covers all units up to the highest one handed out: asking for unit 2 first makes
    // it 3, and apply then looks at units 0, 1 and 2. A stage edited without passing through here
    // would not be applied.
    mHandedOutUnits = std::max(mHandedOutUnits, unit + 1);
    return mRequested[static_cast<std::size_t>(unit)].get();
}

const texture::Stage* GLTextureState::getCurrentStage(std::int32_t unit) const {
    return unit >= 0 && unit < mUnits ? mCurrent[static_cast<std::size_t>(unit)].get() : nullptr;
}

// Clears the requests only. The current stages keep their textures, which is what makes needsApply
// true for them, so the next apply disables their targets.
void GLTextureState::releaseTextures() {
    for (const auto& stage : mRequested) {
        stage->setTexture(nullptr);
    }
}

GLenum GLTextureState::getEnabledTarget(std::int32_t unit) const {
    return unit >= 0 && unit < mUnits ? mEnabledTargets[static_cast<std::size_t>(unit)] : 0;
}

// Once this is false for a unit it is false for the ones above it too, so loops can use it as
// their end condition.
bool GLTextureState::canSelect(std::int32_t unit) const {
    // Without the entry point only unit 0 can be reached.
    return unit == 0 || mActiveTexture != nullptr;
}

bool GLTextureState::needsApply(std::size_t unit) const {
    // The current texture counts as well: a unit whose request was cleared still has a target to
    // disable.
    return mRequested[unit]->getTexture() != nullptr || mCurrent[unit]->getTexture() != nullptr;
}

bool GLTextureState::hasUnitToApply() const {
    for (std::int32_t unit = 0; unit < mHandedOutUnits && canSelect(unit); ++unit) {
        if (needsApply(static_cast<std::size_t>(unit))) {
            return true;
        }
    }
    return false;
}

void GLTextureState::select(std::int32_t unit) {
    if (mActiveTexture != nullptr) {
        mActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    }
}

void GLTextureState::drainErrors() {
    // A lost context answers GL_CONTEXT_LOST forever: stop at a bound.
    for (int i = 0; i < 64 && mGL.GetError() != GL_NO_ERROR; ++i) {
    }
}

// Tries the requested texture, uploading it when it has no data here, then the error texture, then
// null. Upload failures of type core::Exception are logged and absorbed; anything else passes
// through to apply.
texture::Texture* GLTextureState::drawable(texture::Texture* requested) {
    if (requested == nullptr) {
        return nullptr;
    }
    if (glDataOf(requested, mRenderer) == nullptr) {
        // A failed upload fails the same way next time: it is tried and
        // logged once, and the texture draws as the error texture after.
        const bool failedBefore = std::find(mFailedUploads.begin(), mFailedUploads.end(), requested) !=
                                  mFailedUploads.end();
        if (!failedBefore) {
            try {
                mRenderer.uploadTexture(*requested);
            } catch (const ::core::Exception& exception) {
                logging::engineLog().error(exception, "Unable to upload texture '%s': drawing with the error texture",
                                           requested->getName().c_str());
                mFailedUploads.emplace_back(requested);
            }
        }
        // Looked up again instead of trusting the upload's return, and also for textures that
        // failed before: one that has gained data in the meantime is drawn normally.
        if (glDataOf(requested, mRenderer) != nullptr) {
            return requested;
        }
        texture::TexturePool* pool = texture::TexturePool::getInstance();
        Texture* error = pool != nullptr ? pool->getErrorTexture() : nullptr;
        if (error != nullptr && glDataOf(error, mRenderer) == nullptr) {
            // Called for its effect on the error texture. The result is dropped and the data is
            // looked up afresh below.
            pool->getErrorTextureData();
        }
        // Without data even for the error texture the unit draws untextured.
        return glDataOf(error, mRenderer) != nullptr ? error : nullptr;
    }
    return requested;
}

void GLTextureState::apply() {
    std::uint32_t switches = 0;
    {
        // Shared by all units, so the mode is saved and switched at most once per apply. The
        // enclosing block ends its life, restoring the mode, before the switches are counted on
        // the normal path.
        TextureMatrixMode matrixMode(mGL);
        try {
            for (std::int32_t unit = 0; unit < mHandedOutUnits && canSelect(unit); ++unit) {
                if (!needsApply(static_cast<std::size_t>(unit))) {
                    continue;
                }
                applyUnit(unit, matrixMode, switches);
            }
        } catch (...) {
            // Switches made before the failure were really sent, so they are counted before the
            // exception goes on.
            mRenderer.countTextureSwitches(switches);
            throw;
        }
    }
    mRenderer.countTextureSwitches(switches);
}

// The texture is settled first. A unit that ends up without one returns early, leaving its other
// differences between requested and current to be sent when a texture arrives.
void GLTextureState::applyUnit(std::int32_t unit, TextureMatrixMode& matrixMode, std::uint32_t& switches) {
    Stage& requested = *mRequested[static_cast<std::size_t>(unit)];
    Stage& current = *mCurrent[static_cast<std::size_t>(unit)];
    GLenum& enabledTarget = mEnabledTargets[static_cast<std::size_t>(unit)];

    Texture* texture = drawable(requested.getTexture());
    bool selected = false;
    // The resolved texture is compared, not the requested one. While a failed texture is drawn as
    // the error texture, the current stage holds the error texture and nothing is bound again.
    if (texture != current.getTexture()) {
        select(unit);
        selected = true;
        ++switches;
        const GLTextureData* data = glDataOf(texture, mRenderer);
        if (data != nullptr && data->getTarget() == 0) {
            // A kind outside 1D, 2D, cube and 3D has no target to enable or
            // bind: the unit draws untextured.
            texture = nullptr;
            data = nullptr;
        }
        if (data != nullptr) {
            const GLenum target = data->getTarget();
            // One target at a time stays enabled on a unit, because OpenGL prefers cube over 3D
            // over 2D over 1D. Going from a cube to a 2D texture without this call would go on
            // drawing the cube.
            if (enabledTarget != 0 && enabledTarget != target) {
                mGL.Disable(enabledTarget);
            }
            mGL.Enable(target);
            mGL.BindTexture(target, data->getTextureObject());
            enabledTarget = target;
        } else if (enabledTarget != 0) {
            mGL.Disable(enabledTarget);
            enabledTarget = 0;
        }
        current.setTexture(texture);
    }
    if (current.getTexture() == nullptr) {
        return;
    }
    // With an unchanged texture nothing has selected the unit yet, and the calls below would land
    // on whichever unit was active.
    if (!selected) {
        select(unit);
    }
    const bool coordinates = unit < mCoordinateUnits;

    // An enabled matrix is loaded without comparison. This also discards what
    // applyCameraReflection multiplied in on the previous apply.
    if (requested.getMatrixEnabled()) {
        if (coordinates) {
            matrixMode.enter();
            mGL.LoadMatrixf(&requested.getMatrix().mMatrix[0][0]);
        }
        current.setMatrix(requested.getMatrix());
        current.setMatrixEnabled(true);
    } else if (current.getMatrixEnabled()) {
        if (coordinates) {
            matrixMode.enter();
            mGL.LoadIdentity();
        }
        current.setMatrixEnabled(false);
    }

    if (requested.getMode() != current.getMode()) {
        GLenum mode = tables::combineMode(requested.getMode());
        if (mode == 0) {
            // Kept raw from a stream; modulating is what a stage does unless
            // told otherwise.
            if (std::find(mWarnedModes.begin(), mWarnedModes.end(), requested.getMode()) == mWarnedModes.end()) {
                mWarnedModes.push_back(requested.getMode());
                logging::engineLog().warning("Unknown texture stage mode %d: modulating instead",
                                             static_cast<int>(requested.getMode()));
            }
            mode = tables::combineMode(Stage::kModeModulate);
        }
        mGL.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, static_cast<GLint>(mode));
        // The raw requested mode is recorded, not the substitute, so an unknown mode compares
        // equal next time and is not sent again.
        current.setMode(requested.getMode());
        mGL.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
    }

    if (requested.getScale() != current.getScale()) {
        const float scale = tables::stageScale(requested.getScale());
        // A zero from the table is not sent, but the requested value is still recorded below, so
        // the difference does not come up again on the next apply.
        if (scale != 0.0f) {
            mGL.TexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, scale);
        }
        current.setScale(requested.getScale());
        mGL.TexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1.0f);
    }

    if (requested.getTexgen().mFlags != current.getTexgen().mFlags) {
        if (coordinates) {
            applyTexgen(requested, current);
        }
        // Recorded even on units without coordinate sets, where nothing was sent; otherwise the
        // flags would differ on every apply.
        current.setTexgen(requested.getTexgen().mFlags);
    }

    // Coordinate 2 is R. This step must follow the matrix step, as it multiplies onto the matrix
    // loaded there, and it repeats on each apply because the camera may have moved.
    const std::int32_t reflection = current.getTexgen().modeOf(2);
    if (reflection == Stage::Texgen::kNormalMap || reflection == Stage::Texgen::kReflectionMap) {
        // Marks the texture matrix as changed although no matrix was requested. The next apply
        // then takes the identity branch above; without that, each apply would multiply the camera
        // transform onto the last one.
        current.setMatrixEnabled(true);
        if (coordinates) {
            matrixMode.enter();
            applyCameraReflection(reflection);
        }
    }
    // Drawing picks a unit's coordinate array by the current stage's UV set, so apply has to come
    // before the coordinate arrays are set up.
    current.setUVSet(requested.getUVSet());
}

void GLTextureState::applyTexgen(const Stage& requested, Stage& current) {
    for (std::int32_t coordinate = 0; coordinate < 3; ++coordinate) {
        const auto index = static_cast<std::size_t>(coordinate);
        std::int32_t mode = requested.getTexgen().modeOf(coordinate);
        std::int32_t old = current.getTexgen().modeOf(coordinate);
        // Sphere mapping exists for S and T only: on R it would be refused.
        if (coordinate == 2) {
            mode = mode == Stage::Texgen::kSphereMap ? Stage::Texgen::kOff : mode;
            // The current flags are stored raw, so sphere mapping on R must read as off here too.
            // Otherwise a change from sphere to normal mapping would find R already on and skip
            // the Enable it needs.
            old = old == Stage::Texgen::kSphereMap ? Stage::Texgen::kOff : old;
        }
        if (mode == old) {
            continue;
        }
        if (mode != Stage::Texgen::kOff) {
            // Going from one generation mode to another needs only the new mode, as the coordinate
            // is already enabled.
            if (old == Stage::Texgen::kOff) {
                mGL.Enable(tables::kTexgenEnables[index]);
            }
            mGL.TexGeni(tables::kTexgenCoordinates[index], GL_TEXTURE_GEN_MODE,
                        static_cast<GLint>(tables::texgenMode(mode)));
        } else {
            mGL.Disable(tables::kTexgenEnables[index]);
        }
    }
}

// Expects the unit to be selected and the texture matrix mode entered, since it multiplies onto
// whichever matrix is current.
void GLTextureState::applyCameraReflection(std::int32_t mode) {
    // The camera-to-world transform the renderer publishes; identity without a camera.
    const float* world = ShaderParameterMatrix4Ref::defaultValue();
    if (const auto* parameter = GlobalParameters::instance().getAs<ShaderParameterMatrix4Ref>(PM_CAMERA_WORLD)) {
        world = parameter->getValueRef();
    }
    // Only the upper 3x3 part is copied, so the camera's position stays out: reflection vectors
    // and normals are directions. Row 1, column 2 comes from world[6].
    mWorking.setIdentity();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            mWorking.mMatrix[row][column] = world[row * 4 + column];
        }
    }
    // Times diag(-1, 1, 1, 1) for the reflection map: column 0 changes sign.
    if (mode == Stage::Texgen::kReflectionMap) {
        for (auto& row : mWorking.mMatrix) {
            row[0] = -row[0];
        }
    }
    mGL.MultMatrixf(&mWorking.mMatrix[0][0]);
}

// Besides reading, this resets the object and eye planes of S, T and R to the x, y and z axes.
// OpenGL transforms an eye plane by the inverse of the model-view matrix in force at the call, so
// that matrix affects the result.
void GLTextureState::readBack() {
    static constexpr GLfloat kPlanes[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    for (std::int32_t unit = 0; unit < mUnits && canSelect(unit); ++unit) {
        select(unit);
        Stage& current = *mCurrent[static_cast<std::size_t>(unit)];
        GLint mode = 0;
        mGL.GetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        current.setMode(tables::combineIndex(mode));
        GLfloat scale = 0.0f;
        mGL.GetTexEnvfv(GL_TEXTURE_ENV, GL_RGB_SCALE, &scale);
        current.setScale(tables::scaleIndex(scale));
        std::uint32_t flags = 0;
        if (unit < mCoordinateUnits) {
            for (std::size_t coordinate = 0; coordinate < 3; ++coordinate) {
                if (isEnabled(mGL, tables::kTexgenEnables[coordinate])) {
                    GLint generation = 0;
                    mGL.GetTexGeniv(tables::kTexgenCoordinates[coordinate], GL_TEXTURE_GEN_MODE, &generation);
                    // One byte per coordinate: S in bits 0 to 7, T in 8 to 15, R in 16 to 23. A
                    // disabled coordinate leaves its byte zero.
                    flags |= static_cast<std::uint32_t>(tables::texgenIndex(generation)) << (8 * coordinate);
                }
                mGL.TexGenfv(tables::kTexgenCoordinates[coordinate], GL_OBJECT_PLANE, kPlanes[coordinate]);
                mGL.TexGenfv(tables::kTexgenCoordinates[coordinate], GL_EYE_PLANE, kPlanes[coordinate]);
            }
        }
        current.setTexgen(flags);
    }
    drainErrors();
}

} // namespace norvo::renderer::gl
