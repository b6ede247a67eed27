// Far figures: one quad each, facing the camera, showing the picture of the figure taken from
// the direction nearest the camera's, in its pose. Per instance: the figure's place and heading
// (radians); its look (atlas layer, pose, scale, direction); its pictures' box (half width,
// half height, centre height, in the figure's units); and the part of the box the picture's
// figure covers (-1..1 across it), the only part drawn.
layout(location = 0) in vec4 iPosYaw;
layout(location = 1) in vec4 iLook;
layout(location = 2) in vec4 iBox;
layout(location = 3) in vec4 iRect;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uCamForward;
out vec3 vUv;  // atlas coordinates and layer
out float vDepth;
const float kAngles = 8.0;
const float kPoses = 8.0;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
  vec2 at = mix(iRect.xy, iRect.zw, corner);
  float s = iLook.z;
  vec3 centre = iPosYaw.xyz + vec3(0.0, iBox.z * s, 0.0);
  vec3 f = normalize(centre - uCamPos);
  vec3 right = normalize(cross(vec3(0.0, 1.0, 0.0), f));
  vec3 up = cross(f, right);
  vec3 p = centre + (right * at.x * iBox.x + up * at.y * iBox.y) * s;
  // Drawn as near as the figure's front, along the same line of sight: the ground it stands
  // on never hides its feet.
  vec3 ray = p - uCamPos;
  p = uCamPos + ray * max(1.0 - iBox.x * s / max(length(ray), 1e-3), 0.05);
  vUv = vec3((iLook.w + 0.5 + 0.5 * at.x) / kAngles, (iLook.y + 0.5 + 0.5 * at.y) / kPoses,
             iLook.x);
  vDepth = dot(p - uCamPos, uCamForward);
  gl_Position = uViewProj * vec4(p, 1.0);
}
