/*
 * Points OpenGL's fixed-function arrays at a vertex buffer's attributes, from buffer objects or
 * host memory. setUpVertexArrays handles position, normal, colour and the index binding; texture
 * coordinates are set up separately, because they also depend on the texture and UV set in each
 * unit's current stage. The texture state must therefore be applied before the coordinate
 * functions run. The variant that checks for changes compares with a caller-held record and skips
 * the calls when nothing differs.
 */
#include "renderer/gl/GLVertexArrays.h"

#include "renderer/State.h"
#include "renderer/gl/GLEntryPoints.h"
#include "renderer/gl/GLFeature.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLStateSet.h"
#include "renderer/gl/GLVertexBuffer.h"
#include "texture/Stage.h"

#include <algorithm>

namespace norvo::renderer::gl {

namespace {

// The most texture-coordinate sets drawing hands to OpenGL.
constexpr std::int32_t kMaxCoordinateUnits = 4;

// Binds the attribute's buffer object to its target when it is drawn from
// there, else 0, so that its array pointer is read as host memory.
class Binder {
public:
    explicit Binder(const GLRenderer& renderer) {
        if (renderer.getExtensions().isSupported(kFeatureVertexBufferObject)) {
            mBind = renderer.getExtensions().entries().mBufferObjects.BindBuffer;
        }
    }

    void bind(GLenum target, const GLVertexAttribute* attribute) const {
        // Without buffer objects there is no binding to manage, and array pointers are read as
        // host addresses anyway.
        if (mBind == nullptr) {
            return;
        }
        // Binding 0 matters for host arrays: with a buffer still bound, OpenGL would take the host
        // address as an offset into it.
        const bool device = attribute != nullptr && attribute->getLocation() == GLVertexAttribute::LOCATION_DEVICE;
        mBind(target, device ? attribute->getBufferObject() : 0);
    }

private:
    PFNGLBINDBUFFERPROC mBind = nullptr;
};

// The attribute when it can be drawn from where it is and its OpenGL call
// takes its layout; null otherwise. A refused pointer call would leave the
// array enabled with the previous buffer's pointer, so refused arrays are
// disabled instead (the geometry warned about them when it was made).
const GLVertexAttribute* drawable(const GLVertexBuffer& buffer, geometry::AttributeMapping mapping) {
    const GLVertexAttribute* attribute = buffer.getGLAttribute(mapping);
    return attribute != nullptr && attribute->isDrawable() && attribute->refusal() == nullptr ? attribute : nullptr;
}

// An array is disabled when this buffer has nothing to draw there and the
// previous buffer may have left it enabled.
bool mayBeEnabled(const GLVertexBuffer& buffer, const GLVertexBuffer* previous, geometry::AttributeMapping mapping) {
    // Covers both an attribute that is present but cannot be drawn and one that only the previous
    // buffer had.
    return buffer.getAttribute(mapping) != nullptr ||
           (previous != nullptr && previous->getAttribute(mapping) != nullptr);
}

PFNGLCLIENTACTIVETEXTUREARBPROC clientUnitSelector(const GLRenderer& renderer) {
    return renderer.getExtensions().isSupported(kFeatureMultitexture)
               ? renderer.getExtensions().entries().mMultitexture.ClientActiveTexture
               : nullptr;
}

// Units whose coordinate arrays drawing manages.
std::int32_t coordinateUnits(const GLRenderer& renderer) {
    // The smallest limit wins: 8 texture units with 2 coordinate sets give 2, and 8 with 8 give 4.
    std::int32_t units = std::min(renderer.getCaps().mTextureUnits, kMaxCoordinateUnits);
    if (GLStateSet* states = renderer.getStateSet()) {
        units = std::min(units, states->getGLTextureState().getCoordinateUnits());
    }
    // Without client unit selection only unit 0 can be reached.
    return clientUnitSelector(renderer) == nullptr ? std::min(units, 1) : units;
}

} // namespace

// A null buffer turns the arrays off. Otherwise previous should be the buffer whose arrays were
// set up last, since it decides which missing arrays get disabled; one left enabled would be read
// through a stale pointer.
void setUpVertexArrays(GLRenderer& renderer, const GLVertexBuffer* buffer, const GLVertexBuffer* previous) {
    const GLDispatch& gl = renderer.gl();
    if (buffer == nullptr) {
        gl.DisableClientState(GL_VERTEX_ARRAY);
        gl.DisableClientState(GL_NORMAL_ARRAY);
        gl.DisableClientState(GL_COLOR_ARRAY);
        const PFNGLCLIENTACTIVETEXTUREARBPROC selectUnit = clientUnitSelector(renderer);
        for (std::int32_t unit = 0; unit < kMaxCoordinateUnits; ++unit) {
            if (selectUnit == nullptr && unit > 0) {
                break;
            }
            // The texture-coordinate array has a separate enable for each client unit, so each
            // must be selected before it is disabled.
            if (selectUnit != nullptr) {
                selectUnit(static_cast<GLenum>(GL_TEXTURE0 + unit));
            }
            gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        // The coordinate arrays were just disabled, so a remembered setup no longer matches OpenGL
        // and must not cause the next one to be skipped.
        renderer.forgetCoordinateArrays();
        return;
    }
    renderer.countArraySetup();
    const Binder binder(renderer);

    if (const GLVertexAttribute* position = drawable(*buffer, geometry::POSITION)) {
        // The bind has to precede the pointer call, because OpenGL ties the array to the buffer
        // bound at that moment. The same order holds for the other arrays.
        binder.bind(GL_ARRAY_BUFFER, position);
        gl.VertexPointer(position->getComponents(), position->getGLType(), position->getStride(),
                         position->getArrayPointer());
        gl.EnableClientState(GL_VERTEX_ARRAY);
    } else if (mayBeEnabled(*buffer, previous, geometry::POSITION)) {
        gl.DisableClientState(GL_VERTEX_ARRAY);
    }

    if (const GLVertexAttribute* normal = drawable(*buffer, geometry::NORMAL)) {
        binder.bind(GL_ARRAY_BUFFER, normal);
        gl.NormalPointer(normal->getGLType(), normal->getStride(), normal->getArrayPointer());
        gl.EnableClientState(GL_NORMAL_ARRAY);
    } else if (mayBeEnabled(*buffer, previous, geometry::NORMAL)) {
        gl.DisableClientState(GL_NORMAL_ARRAY);
    }

    if (const GLVertexAttribute* color = drawable(*buffer, geometry::COLOR)) {
        binder.bind(GL_ARRAY_BUFFER, color);
        gl.ColorPointer(color->getComponents(), color->getGLType(), color->getStride(), color->getArrayPointer());
        gl.EnableClientState(GL_COLOR_ARRAY);
    } else if (mayBeEnabled(*buffer, previous, geometry::COLOR)) {
        gl.DisableClientState(GL_COLOR_ARRAY);
        // The colour array overwrote the current colour: the material's
        // colour comes back.
        if (const StateSet* states = renderer.getStateSet()) {
            gl.Color4fv(states->getMaterialState().getLastColor());
        }
    }

    // Nothing else is sent for indices. A missing, undrawable or host index attribute binds 0, so
    // that draw calls read indices from host memory.
    binder.bind(GL_ELEMENT_ARRAY_BUFFER, drawable(*buffer, geometry::INDEX));
}

namespace {

// The coordinates the unit's current stage draws from, null for none.
const GLVertexAttribute* coordinatesOf(const GLStateSet* states, const GLVertexBuffer& buffer, std::int32_t unit) {
    const texture::Stage* stage = states != nullptr ? states->getTextureState().getCurrentStage(unit) : nullptr;
    if (stage != nullptr && stage->getTexture() != nullptr && stage->getUVSet() >= 0 &&
        stage->getUVSet() < geometry::TEXCOORD7 - geometry::TEXCOORD0 + 1) {
        // UV set 0 selects TEXCOORD0, set 1 TEXCOORD1 and so on. Units with the same set share one
        // attribute.
        return drawable(buffer, static_cast<geometry::AttributeMapping>(geometry::TEXCOORD0 + stage->getUVSet()));
    }
    return nullptr;
}

} // namespace

// Works out which attribute each unit would use and compares that with the record in last. The
// record must describe what OpenGL really holds; code that changes the coordinate arrays by
// another route has to make it unknown.
void setUpTextureCoordinateArraysIfChanged(GLRenderer& renderer, const GLVertexBuffer& buffer,
                                           CoordinateArrays& last) {
    const GLStateSet* states = renderer.getStateSet();
    const std::int32_t units = std::min<std::int32_t>(coordinateUnits(renderer), CoordinateArrays::kUnits);
    bool same = last.mKnown && last.mCount == units;
    bool anyEnabled = false;
    const GLVertexAttribute* chosen[CoordinateArrays::kUnits] = {};
    for (std::int32_t unit = 0; unit < units; ++unit) {
        chosen[unit] = coordinatesOf(states, buffer, unit);
        if (chosen[unit] != nullptr) {
            anyEnabled = true;
            // Host arrays never count as unchanged, so a setup using one is sent again each time.
            same = same && chosen[unit]->getLocation() == GLVertexAttribute::LOCATION_DEVICE;
        }
        same = same && chosen[unit] == last.mUnits[unit];
    }
    // Buffer and version matter only when some array is enabled. Moving between two buffers that
    // both draw no coordinates needs no calls.
    if (same && anyEnabled) {
        same = last.mBuffer == &buffer && last.mVersion == buffer.getVersion();
    }
    if (same) {
        return;
    }
    setUpTextureCoordinateArrays(renderer, buffer);
    // The whole array is copied, and entries past the unit count are null from its initialisation,
    // so no old pointers stay in the record.
    std::copy(std::begin(chosen), std::end(chosen), std::begin(last.mUnits));
    last.mCount = units;
    last.mBuffer = &buffer;
    last.mVersion = buffer.getVersion();
    last.mKnown = true;
}

// Sends the setup without looking at any record. It repeats the choice made by coordinatesOf, so
// it can also be called alone.
void setUpTextureCoordinateArrays(GLRenderer& renderer, const GLVertexBuffer& buffer) {
    const GLDispatch& gl = renderer.gl();
    GLStateSet* states = renderer.getStateSet();
    const PFNGLCLIENTACTIVETEXTUREARBPROC selectUnit = clientUnitSelector(renderer);
    const Binder binder(renderer);
    const std::int32_t units = coordinateUnits(renderer);
    for (std::int32_t unit = 0; unit < units; ++unit) {
        if (selectUnit != nullptr) {
            // Both the pointer and the enable below apply to the selected client unit. The last
            // unit stays selected afterwards.
            selectUnit(static_cast<GLenum>(GL_TEXTURE0 + unit));
        }
        const GLVertexAttribute* coordinates = coordinatesOf(states, buffer, unit);
        if (coordinates != nullptr) {
            binder.bind(GL_ARRAY_BUFFER, coordinates);
            gl.TexCoordPointer(coordinates->getComponents(), coordinates->getGLType(), coordinates->getStride(),
                               coordinates->getArrayPointer());
            gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        } else {
            gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
}

} // namespace norvo::renderer::gl
