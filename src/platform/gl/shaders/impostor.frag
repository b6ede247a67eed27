// Far figures: the picture's colour in the scene's light, and the fog; coverage below a half
// is cut away. The pictures hold colour times coverage after filtering, so it is divided by it.
in vec3 vUv;
in float vDepth;
uniform sampler2DArray uColor;
uniform vec3 uLight;     // what the scene's sun and ambient light make of a figure's colour
uniform vec4 uFogColor;  // alpha 0: no fog
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
  vec4 c = texture(uColor, vUv);
  if (c.a < 0.5) discard;
  float fog = clamp((vDepth - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-3), 0.0, 1.0);
  fragColor = vec4(mix(c.rgb / c.a * uLight, uFogColor.rgb, fog * uFogColor.a), 1.0);
}
