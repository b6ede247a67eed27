// Camera-facing quads: particles (round, soft) and world-space bars (square).
layout(location = 0) in vec4 iPosSize;
layout(location = 1) in vec4 iColor;
layout(location = 2) in vec4 iShape;
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
out vec2 vLocal;
out vec4 vColor;
flat out float vRound;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
  vLocal = corner;
  vColor = iColor;
  vRound = iShape.z;
  vec3 p = iPosSize.xyz + uCamRight * (corner.x * iPosSize.w + iShape.y) +
           uCamUp * (corner.y * iShape.x);
  gl_Position = uViewProj * vec4(p, 1.0);
}
