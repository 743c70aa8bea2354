// Debug drawing in immediate mode: lines, triangles, quads, a wire sphere and
// the coordinate axes.

#include "renderer/gl/GLLightingManager.h"
#include "renderer/gl/GLRenderer.h"
#include "renderer/gl/GLStateSet.h"
#include "shading/Material.h"

#include <algorithm>
#include <cmath>

namespace norvo::renderer::gl {

namespace {

constexpr float kAxisLength = 2000.0f;
constexpr int kSphereSegments = 20;
constexpr double kSphereStepDegrees = 360.0 / kSphereSegments;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

} // namespace

// Sets no colour or state of its own: the line takes whatever was applied last, which is how
// drawAxes colours each axis.
void GLRenderer::drawLine(const Point3& from, const Point3& to) {
    mGL.Begin(GL_LINES);
    mGL.Vertex3fv(from.data());
    mGL.Vertex3fv(to.data());
    mGL.End();
}

void GLRenderer::drawTriangle(const Point3& a, const Point3& b, const Point3& c) {
    mGL.Begin(GL_TRIANGLES);
    mGL.Vertex3fv(a.data());
    mGL.Vertex3fv(b.data());
    mGL.Vertex3fv(c.data());
    mGL.End();
}

// The corners must run around the outline, from a to b to c to d; a crossing order does not give a
// plain quad.
void GLRenderer::drawQuad(const Point3& a, const Point3& b, const Point3& c, const Point3& d) {
    mGL.Begin(GL_QUADS);
    mGL.Vertex3fv(a.data());
    mGL.Vertex3fv(b.data());
    mGL.Vertex3fv(c.data());
    mGL.Vertex3fv(d.data());
    mGL.End();
}

// The alpha, blend and texture changes stay in force afterwards. Without a state set the circles
// are still drawn, in whatever state is current.
void GLRenderer::drawSphere(float x, float y, float z, float radius) {
    if (mStateSet != nullptr) {
        // A wire sphere is opaque and untextured whatever was drawn before.
        mStateSet->getAlphaState().requested().mEnabled = false;
        mStateSet->getBlendState().requested().mEnabled = false;
        mStateSet->getTextureState().releaseTextures();
        mStateSet->apply(StateSet::kAll);
    }
    // The circles in the xy, xz and yz planes. The angle runs on across the
    // three loops; every loop meets the same points.
    int step = 0;
    for (int circle = 0; circle < 3; ++circle) {
        mGL.Begin(GL_LINE_LOOP);
        for (int i = 0; i < kSphereSegments; ++i) {
            ++step;
            // Steps are 18 degrees apart. The first circle takes steps 1 to 20 and the second 21
            // to 40; step 21 is 378 degrees, the same point as 18. GL_LINE_LOOP joins the last
            // point to the first.
            const double angle = step * kSphereStepDegrees * kRadiansPerDegree;
            const float cosine = radius * static_cast<float>(std::cos(angle));
            const float sine = radius * static_cast<float>(std::sin(angle));
            Point3 point;
            switch (circle) {
            case 0:
                point = {x + cosine, y + sine, z};
                break;
            case 1:
                point = {x + cosine, y, z + sine};
                break;
            default:
                point = {x, y + cosine, z + sine};
                break;
            }
            mGL.Vertex3fv(point.data());
        }
        mGL.End();
    }
}

// Draws x in red, y in green and z in blue from the origin of the current model-view matrix. The
// material and depth changes stay after the call; only the lighting manager's switches are put
// back.
void GLRenderer::drawAxes() {
    if (mStateSet == nullptr) {
        return;
    }
    setCurrentMaterial(Material::sDefaultMaterial.get());
    // These references are to the requested records: a write to them reaches OpenGL only with a
    // later apply.
    MaterialRecord& material = mStateSet->getMaterialState().requested();
    DepthRecord& depth = mStateSet->getDepthState().requested();
    mStateSet->getAlphaState().requested().mEnabled = false;
    material.mLighting = false;
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    std::copy(red, red + 4, material.mDiffuse);
    depth.mEnabled = true;
    depth.mFunction = CMP_LEQUAL;
    mStateSet->getTextureState().releaseTextures();
    mStateSet->apply(StateSet::kAll);

    // Remembered so that lighting is switched back on at the end only if it was on before; an
    // unlit scene stays unlit.
    const bool lightingWasOn = mLightingManager != nullptr && mLightingManager->isLightingOn();
    if (lightingWasOn) {
        mLightingManager->setLightingEnabled(false);
        mLightingManager->setLightingOn(false);
    }

    const Point3 origin = {0.0f, 0.0f, 0.0f};
    drawLine(origin, {kAxisLength, 0.0f, 0.0f});
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    std::copy(green, green + 4, material.mDiffuse);
    // Only the diffuse colour changed since the full apply, so the material state alone is applied
    // before the next line.
    mStateSet->apply(StateSet::kMaterial);
    drawLine(origin, {0.0f, kAxisLength, 0.0f});
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    std::copy(blue, blue + 4, material.mDiffuse);
    mStateSet->apply(StateSet::kMaterial);
    drawLine(origin, {0.0f, 0.0f, kAxisLength});

    if (lightingWasOn) {
        mLightingManager->setLightingEnabled(true);
        mLightingManager->setLightingOn(true);
    }
}

} // namespace norvo::renderer::gl
