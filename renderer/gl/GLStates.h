#pragma once
// The OpenGL mirrors of the depth, blend, alpha, cull-and-scissor and polygon
// states. Each apply sends only what differs between current and requested;
// the scissor box and the polygon offset are sent on every apply while on.

#include "renderer/State.h"
#include "renderer/gl/GLDispatch.h"

namespace norvo::renderer::gl {

class GLRenderer;

// The enable rule of every flag: a call only on a transition.
void applyEnable(const GLDispatch& gl, GLenum capability, bool requested, bool& current);
// glIsEnabled as a bool.
bool isEnabled(const GLDispatch& gl, GLenum capability);

class GLDepthState : public DepthState {
public:
    explicit GLDepthState(GLRenderer& renderer);
    void apply() override;
    void readBack() override;

private:
    void sendRange(float nearValue, float farValue);

    const GLDispatch& mGL;
};

class GLBlendState : public BlendState {
public:
    explicit GLBlendState(GLRenderer& renderer);
    void apply() override;
    void readBack() override;

private:
    const GLDispatch& mGL;
};

class GLAlphaState : public AlphaState {
public:
    explicit GLAlphaState(GLRenderer& renderer);
    void apply() override;
    void readBack() override;

private:
    const GLDispatch& mGL;
};

class GLCullState : public CullState {
public:
    explicit GLCullState(GLRenderer& renderer);
    void apply() override;
    void readBack() override;

private:
    GLRenderer& mRenderer;
    const GLDispatch& mGL;
};

class GLPolygonState : public PolygonState {
public:
    explicit GLPolygonState(GLRenderer& renderer);
    void apply() override;
    void readBack() override;

private:
    const GLDispatch& mGL;
};

} // namespace norvo::renderer::gl
