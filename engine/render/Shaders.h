#pragma once
// GLSL sources of the renderer, in the subset shared by GLSL 3.30 core and GLSL ES 3.00 (no #version
// line: ShaderProgram::Build adds the dialect's prefix).

namespace engine::render::shaders {

// Instanced meshes. Per vertex: position, normal. Per instance: the rows of the object's 3 × 4
// local-to-world matrix and its colour. Normals go through the inverse transpose, which for a
// rotation-and-scale matrix M is M with each column divided by its squared length.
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
void main() {
    vec4 p = vec4(aPosition, 1.0);
    vec3 world = vec3(dot(aRow0, p), dot(aRow1, p), dot(aRow2, p));
    vec3 c0 = vec3(aRow0.x, aRow1.x, aRow2.x);
    vec3 c1 = vec3(aRow0.y, aRow1.y, aRow2.y);
    vec3 c2 = vec3(aRow0.z, aRow1.z, aRow2.z);
    vec3 n = aNormal / max(vec3(dot(c0, c0), dot(c1, c1), dot(c2, c2)), vec3(1e-12));
    vNormal = c0 * n.x + c1 * n.y + c2 * n.z;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

inline constexpr const char* kMeshFragment = R"(
in vec3 vNormal;
in vec4 vColor;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uLit;
out vec4 fragColor;
void main() {
    float lengthSquared = dot(vNormal, vNormal);
    vec3 n = lengthSquared > 0.0 ? vNormal * inversesqrt(lengthSquared) : vec3(0.0);
    float diffuse = max(dot(n, uToLight), 0.0);
    vec3 shaded = vColor.rgb * (uAmbient + uLightColor * diffuse);
    fragColor = vec4(mix(vColor.rgb, shaded, uLit), vColor.a);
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

}  // namespace engine::render::shaders
