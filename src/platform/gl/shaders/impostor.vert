// Far figures: one quad each, facing the camera, showing the picture of the figure taken from
// the direction nearest the camera's, in its pose. The corners are placed on the CPU (see
// far_figures.cpp): where each is, and its atlas coordinates and layer.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aUv;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uCamForward;
out vec3 vUv;  // atlas coordinates and layer
out float vDepth;
void main() {
  vUv = aUv;
  vDepth = dot(aPosition - uCamPos, uCamForward);
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
