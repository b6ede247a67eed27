// Lit meshes, drawn instanced: the per-instance model matrix (locations 3..6) and colour (7)
// beside the mesh's attributes. TEXTURED, SHADOWED and FOGGED (defined or not) pick the parts a
// draw needs: each combination is its own program, since a software rasteriser pays for both
// sides of a branch.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uCamForward;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uUnlit;
// The colour as lit by the ambient light (and, without shadows, by the sun too), and alpha.
out vec4 vLit;
#ifdef TEXTURED
out vec2 vUv;
#endif
#ifdef SHADOWED
uniform mat4 uLightView;
out vec3 vSunLit;  // what the sun adds where it is not shadowed
out vec3 vLightPos;
#endif
#if defined(SHADOWED) || defined(FOGGED)
out float vDepth;
#endif
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  // Scale each axis back out of the normal (exact for rotation times scale).
  vec3 s2 = vec3(dot(iM0.xyz, iM0.xyz), dot(iM1.xyz, iM1.xyz), dot(iM2.xyz, iM2.xyz));
  vec3 n = normalize(mat3(m) * (aNormal / max(s2, vec3(1e-8))));
  float depth = dot(w.xyz - uCamPos, uCamForward);
  // Lit per vertex (the models are low-poly); shadows are looked up per pixel, from a point
  // pushed off the surface by more where the shadow map's texels are larger.
  float ndl = dot(n, uLightDir);
  vec3 direct = uUnlit == 1 ? vec3(0.0) : uLightColor * max(ndl, 0.0);
  vec3 ambient = uUnlit == 1 ? vec3(1.0) : uAmbient * (0.75 + 0.25 * n.y);
#ifdef SHADOWED
  vLit = vec4(iColor.rgb * ambient, iColor.a);
  vSunLit = iColor.rgb * direct;
  float bias = (0.03 + 0.004 * max(depth, 0.0)) * (1.5 - abs(ndl));
  vLightPos = (uLightView * vec4(w.xyz + n * bias, 1.0)).xyz;
#else
  vLit = vec4(iColor.rgb * (ambient + direct), iColor.a);
#endif
#if defined(SHADOWED) || defined(FOGGED)
  vDepth = depth;
#endif
#ifdef TEXTURED
  vUv = aUv;
#endif
  gl_Position = uViewProj * w;
}
