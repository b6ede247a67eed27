// Lit meshes: the colour lit per vertex, the sun's share where the shadow map does not hide
// it, the texture and the fog, each only in the variants that define it.
in vec4 vLit;
out vec4 fragColor;
#ifdef TEXTURED
in vec2 vUv;
uniform sampler2D uTex;
#endif
#if defined(SHADOWED) || defined(FOGGED)
in float vDepth;
#endif
#ifdef SHADOWED
in vec3 vSunLit;
in vec3 vLightPos;
uniform sampler2DShadow uShadowMap;
// Each cascade's box scales and moves the light-view position into its tile of the map.
uniform vec3 uCascadeScale[4];
uniform vec3 uCascadeOffset[4];
uniform vec4 uSplits;
uniform int uCascades;
uniform float uShadowDistance;

float shadowFactor() {
  int c = 0;
  if (vDepth > uSplits.x) c = 1;
  if (vDepth > uSplits.y) c = 2;
  if (vDepth > uSplits.z) c = 3;
  c = min(c, uCascades - 1);
  vec3 p = vLightPos * uCascadeScale[c] + uCascadeOffset[c];
  // One filtered lookup: the sampler blends the four nearest depth tests.
  float lit = texture(uShadowMap, p);
  // Fade out over the last tenth of the shadow distance.
  float fade = clamp((uShadowDistance - vDepth) / (0.1 * uShadowDistance), 0.0, 1.0);
  return mix(1.0, lit, fade);
}
#endif
#ifdef FOGGED
uniform vec4 uFogColor;
uniform vec2 uFogRange;
#endif

void main() {
  vec4 color = vLit;
#ifdef SHADOWED
  color.rgb += vSunLit * shadowFactor();
#endif
#ifdef TEXTURED
  color *= texture(uTex, vUv);
#endif
#ifdef FOGGED
  float fog = clamp((vDepth - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-3), 0.0, 1.0);
  color.rgb = mix(color.rgb, uFogColor.rgb, fog * uFogColor.a);
#endif
  fragColor = color;
}
