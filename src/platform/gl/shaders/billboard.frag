// Camera-facing quads: round ones fade out toward their rim.
in vec2 vLocal;
in vec4 vColor;
flat in float vRound;
out vec4 fragColor;
void main() {
  float a = vColor.a;
  if (vRound > 0.5) a *= 1.0 - smoothstep(0.45, 1.0, length(vLocal));
  if (a <= 0.003) discard;
  fragColor = vec4(vColor.rgb, a);
}
