#pragma once
// The GLSL bodies of the renderer's programs (internal to the GL renderer). Each is the file of
// its name under shaders/ (mesh.vert is meshVert), built into the binary at build time; the
// version line, precision and feature defines are put before them when a program is built.

namespace bs::gl::shaders {

extern const char* const bareFrag;
extern const char* const bareVert;
extern const char* const billboardFrag;
extern const char* const billboardVert;
extern const char* const depthFrag;
extern const char* const depthVert;
extern const char* const impostorBakeFrag;
extern const char* const impostorBakeVert;
extern const char* const impostorFrag;
extern const char* const impostorVert;
extern const char* const meshFrag;
extern const char* const meshVert;
extern const char* const skyFrag;
extern const char* const skyVert;
extern const char* const uiFrag;
extern const char* const uiVert;

}  // namespace bs::gl::shaders
