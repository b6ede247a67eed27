// The screen as a grid of cells at the far plane, its colour from the view direction worked
// out per corner (the gradient is smooth), so that each pixel only interpolates.
uniform mat4 uInvViewProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform ivec2 uCells;
out vec3 vColor;
out vec3 vDir;
void main() {
  int cell = gl_VertexID / 6, corner = gl_VertexID - cell * 6;
  // Two triangles per cell, wound counter-clockwise.
  int cx = corner == 1 || corner == 2 || corner == 4 ? 1 : 0;
  int cy = corner == 2 || corner == 4 || corner == 5 ? 1 : 0;
  vec2 p = vec2(float(cell % uCells.x + cx) / float(uCells.x),
                float(cell / uCells.x + cy) / float(uCells.y)) * 2.0 - 1.0;
  vec4 a = uInvViewProj * vec4(p, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(p, 1.0, 1.0);
  // Linear across the screen, so that interpolating it is exact.
  vDir = b.xyz / b.w - a.xyz / a.w;
  vec3 dir = normalize(vDir);
  float up = dir.y;
  vec3 sky = mix(uHorizon, uZenith, smoothstep(0.0, 0.55, up));
  sky = mix(sky, uGround, smoothstep(0.0, -0.08, up));
  float sun = max(dot(dir, uSunDir), 0.0);
  vColor = sky + uSunColor * (pow(sun, 12.0) * 0.18);
  gl_Position = vec4(p, 1.0, 1.0);
}
