#pragma once
// GLSL sources of the renderer, in the subset shared by GLSL 3.30 core and GLSL ES 3.00 (no #version
// line: ShaderProgram::Build adds the dialect's prefix).

namespace engine::render::shaders {

// Instanced meshes. Per vertex: position, normal. Per instance: the rows of the object's 3 × 4
// local-to-world matrix and its colour. Normals go through the inverse transpose, which for a
// rotation-and-scale matrix M is M with each column divided by its squared length.
//
// Shadows: the point is looked up in the sun's shadow map a little way out along its normal (the
// normal offset, about a texel and a half), which keeps lit faces from shadowing themselves without
// a depth bias large enough to detach shadows from their casters. The lookups are compiled in only
// with SHADOWS defined: a software renderer runs both sides of a branch, so a frame without shadows
// draws with programs that have none.
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aRow0;
layout(location = 3) in vec4 aRow1;
layout(location = 4) in vec4 aRow2;
layout(location = 5) in vec4 aColor;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec4 vColor;
#ifdef SHADOWS
uniform mat4 uShadowMatrix;
uniform float uShadowNormalOffset;
uniform vec4 uDepthPlane;
out vec3 vShadowCoord;
out float vViewDepth;
#endif
void main() {
    vec4 p = vec4(aPosition, 1.0);
    vec3 world = vec3(dot(aRow0, p), dot(aRow1, p), dot(aRow2, p));
    vec3 c0 = vec3(aRow0.x, aRow1.x, aRow2.x);
    vec3 c1 = vec3(aRow0.y, aRow1.y, aRow2.y);
    vec3 c2 = vec3(aRow0.z, aRow1.z, aRow2.z);
    vec3 n = aNormal / max(vec3(dot(c0, c0), dot(c1, c1), dot(c2, c2)), vec3(1e-12));
    vNormal = c0 * n.x + c1 * n.y + c2 * n.z;
    vColor = aColor;
#ifdef SHADOWS
    float lengthSquared = dot(vNormal, vNormal);
    vec3 unitNormal = lengthSquared > 0.0 ? vNormal * inversesqrt(lengthSquared) : vec3(0.0);
    vShadowCoord = (uShadowMatrix * vec4(world + unitNormal * uShadowNormalOffset, 1.0)).xyz;
    vViewDepth = dot(uDepthPlane.xyz, world) + uDepthPlane.w;
#endif
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// uShadow: x the strength (0: no shadows), y the depth bias;
// uShadowFade: where the fade-out towards the shadow distance starts, and 1 / its length.
// One lookup of the map's filtered comparison (a 2 × 2 blend of results) softens the edges: on a
// software renderer every further tap costs a noticeable share of the frame.
inline constexpr const char* kMeshFragment = R"(
in vec3 vNormal;
in vec4 vColor;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uLit;
out vec4 fragColor;
#ifdef SHADOWS
in vec3 vShadowCoord;
in float vViewDepth;
uniform highp sampler2DShadow uShadowMap;
uniform vec2 uShadow;
uniform vec2 uShadowFade;
float Sunlit() {
    vec3 c = vShadowCoord;
    if (c.x < 0.0 || c.y < 0.0 || c.x > 1.0 || c.y > 1.0 || c.z > 1.0) return 1.0;
    float d = c.z - uShadow.y;
    float lit = texture(uShadowMap, vec3(c.xy, d));
    float fade = clamp((vViewDepth - uShadowFade.x) * uShadowFade.y, 0.0, 1.0);
    return mix(1.0 - uShadow.x * (1.0 - lit), 1.0, fade);
}
#endif
void main() {
    float lengthSquared = dot(vNormal, vNormal);
    vec3 n = lengthSquared > 0.0 ? vNormal * inversesqrt(lengthSquared) : vec3(0.0);
    float diffuse = max(dot(n, uToLight), 0.0);
#ifdef SHADOWS
    if (diffuse > 0.0 && uShadow.x > 0.0) diffuse *= Sunlit();
#endif
    vec3 shaded = vColor.rgb * (uAmbient + uLightColor * diffuse);
    fragColor = vec4(mix(vColor.rgb, shaded, uLit), vColor.a);
}
)";

// The sun's shadow map: depth only, the same instance records as the meshes.
inline constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aRow0;
layout(location = 3) in vec4 aRow1;
layout(location = 4) in vec4 aRow2;
uniform mat4 uViewProjection;
void main() {
    vec4 p = vec4(aPosition, 1.0);
    gl_Position = uViewProjection * vec4(dot(aRow0, p), dot(aRow1, p), dot(aRow2, p), 1.0);
}
)";

inline constexpr const char* kShadowFragment = R"(
void main() {
}
)";

// Camera-facing round particles. Per vertex: a corner of the unit square. Per instance: centre and
// size, colour. The output is premultiplied by alpha.
inline constexpr const char* kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCenterSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vec3 world = aCenterSize.xyz + (uCameraRight * aCorner.x + uCameraUp * aCorner.y) * aCenterSize.w;
    vCorner = aCorner * 2.0;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

inline constexpr const char* kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float r = dot(vCorner, vCorner);
    if (r > 1.0) discard;
    float a = vColor.a * (1.0 - r);
    fragColor = vec4(vColor.rgb * a, a);
}
)";

// A scaled 3D view stretched over the whole target: one triangle that covers it, its corners made
// from the vertex number, the view's picture filtered linearly.
inline constexpr const char* kStretchVertex = R"(
out vec2 vTexCoord;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vTexCoord = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kStretchFragment = R"(
in vec2 vTexCoord;
uniform sampler2D uView;
out vec4 fragColor;
void main() {
    fragColor = vec4(texture(uView, vTexCoord).rgb, 1.0);
}
)";

}  // namespace engine::render::shaders
