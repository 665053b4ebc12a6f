/*
 * Builds GLSL source text at run time from the shared box mesh. Positions, normals and indices are
 * first turned into comma-separated lists, then dropped into a shader template as constant arrays.
 * The resulting shader needs only per-instance attributes, since it finds its corner through the
 * index array.
 */
#include "engine/render/gl/BoxFaceShader.h"

#include <fmt/format.h>

#include "engine/render/MeshData.h"

namespace engine::render {

namespace {

// A GLSL float literal: box corners are ±0.5 and normals 0 or ±1, which nine significant digits
// print exactly; GLSL ES wants a decimal point in every float.
std::string Float(float v) {
    std::string s = fmt::format("{:.9g}", v);
    // 1 prints as "1" and becomes "1.0"; 0.5 and exponent forms such as "1e-10" are already valid
    // floats and stay as they are.
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

}  // namespace

std::string BoxFaceVertexShader() {
    const MeshData& box = MeshData::Primitive(PrimitiveMesh::Box);
    std::string positions, normals, indices;
    for (size_t i = 0; i < box.positions.size(); ++i) {
        const char* sep = i ? ", " : "";
        const Vector3& p = box.positions[i];
        const Vector3& n = box.normals[i];
        positions += fmt::format("{}vec3({}, {}, {})", sep, Float(p.x), Float(p.y), Float(p.z));
        normals += fmt::format("{}vec3({}, {}, {})", sep, Float(n.x), Float(n.y), Float(n.z));
    }
    // Index order is kept, so face 2 owns entries 12 to 17 and its vertex 4 reads entry 16.
    for (size_t i = 0; i < box.indices.size(); ++i)
        indices += fmt::format("{}{}", i ? ", " : "", box.indices[i]);
    // Doubled braces come out single; numbered ones are filled in. Alpha byte 3 arrives as 3/255,
    // and adding 0.5 before truncation gives back exactly 3. Dividing the normal by the squared
    // column lengths keeps it perpendicular under uneven scale; the 1e-12 floor avoids division by
    // zero.
    return fmt::format(R"(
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
const vec3 kPosition[{0}] = vec3[{0}]({1});
const vec3 kNormal[{0}] = vec3[{0}]({2});
const int kIndex[{3}] = int[{3}]({4});
void main() {{
    int face = int(aColor.a * 255.0 + 0.5);
    int corner = kIndex[face * 6 + gl_VertexID];
    vec3 aPosition = kPosition[corner];
    vec3 aNormal = kNormal[corner];
    vec4 p = vec4(aPosition, 1.0);
    vec3 world = vec3(dot(aRow0, p), dot(aRow1, p), dot(aRow2, p));
    vec3 c0 = vec3(aRow0.x, aRow1.x, aRow2.x);
    vec3 c1 = vec3(aRow0.y, aRow1.y, aRow2.y);
    vec3 c2 = vec3(aRow0.z, aRow1.z, aRow2.z);
    vec3 n = aNormal / max(vec3(dot(c0, c0), dot(c1, c1), dot(c2, c2)), vec3(1e-12));
    vNormal = c0 * n.x + c1 * n.y + c2 * n.z;
    vColor = vec4(aColor.rgb, 1.0);
#ifdef SHADOWS
    float lengthSquared = dot(vNormal, vNormal);
    vec3 unitNormal = lengthSquared > 0.0 ? vNormal * inversesqrt(lengthSquared) : vec3(0.0);
    vShadowCoord = (uShadowMatrix * vec4(world + unitNormal * uShadowNormalOffset, 1.0)).xyz;
    vViewDepth = dot(uDepthPlane.xyz, world) + uDepthPlane.w;
#endif
    gl_Position = uViewProjection * vec4(world, 1.0);
}}
)",
                       box.positions.size(), positions, normals, box.indices.size(), indices);
}

}  // namespace engine::render
