// Writes a far figure's picture: its colour shaded by a key light from the upper left of the
// picture's viewer (its normal in the figure's frame against uKeyLight), with full coverage.
// Where no part is, it stays clear (coverage 0).
in vec3 vNormal;
in vec4 vColor;
uniform vec3 uKeyLight;
out vec4 fragColor;
void main() {
  float shade = vColor.a > 0.5 ? 0.75 + 0.45 * max(dot(normalize(vNormal), uKeyLight), 0.0) : 1.0;
  fragColor = vec4(vColor.rgb * shade, 1.0);
}
