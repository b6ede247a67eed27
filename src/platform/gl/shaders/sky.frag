// The sky: with SUN (only while the sun is in view) the sun's disc is added per pixel.
in vec3 vColor;
in vec3 vDir;
out vec4 fragColor;
#ifdef SUN
uniform vec3 uSunDir;
uniform vec3 uSunColor;
#endif
void main() {
  vec3 sky = vColor;
#ifdef SUN
  float sun = max(dot(normalize(vDir), uSunDir), 0.0);
  sky += uSunColor * (pow(sun, 600.0) * 1.5);
#endif
  fragColor = vec4(sky, 1.0);
}
