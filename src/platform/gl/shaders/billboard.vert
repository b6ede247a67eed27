// Camera-facing quads: particles (round, soft) and world-space bars (square), their corners
// placed on the CPU.
layout(location = 0) in vec4 aPositionRound;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vLocal;
out vec4 vColor;
flat out float vRound;
void main() {
  vLocal = aLocal;
  vColor = aColor;
  vRound = aPositionRound.w;
  gl_Position = uViewProj * vec4(aPositionRound.xyz, 1.0);
}
