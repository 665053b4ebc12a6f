#pragma once
// Reading exported files back as a viewer would: the JSON and the buffer of a .glb or a .gltf (its
// buffer a base64 data URI), and every triangle the scene draws in world space, following the node
// tree, each node's translation, rotation and scale, and EXT_mesh_gpu_instancing's per-instance
// placements; the triangles of an OBJ file. Files laid out differently but drawing the same picture
// give the same triangles. And the triangles whose winding disagrees with their normals (glTF and OBJ
// both take counter-clockwise, seen from outside, as the front).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Math.h"

namespace export_test {

struct GltfFile {
    nlohmann::json json;
    std::string bin;

    static std::string Base64Decode(const std::string& text) {
        std::string out;
        uint32_t bits = 0;
        int count = 0;
        for (const char c : text) {
            int v;
            if (c >= 'A' && c <= 'Z')
                v = c - 'A';
            else if (c >= 'a' && c <= 'z')
                v = c - 'a' + 26;
            else if (c >= '0' && c <= '9')
                v = c - '0' + 52;
            else if (c == '+')
                v = 62;
            else if (c == '/')
                v = 63;
            else
                break;  // '=' ends the data
            bits = bits << 6 | static_cast<uint32_t>(v);
            if ((count += 6) >= 8) {
                count -= 8;
                out.push_back(static_cast<char>((bits >> count) & 0xFF));
            }
        }
        return out;
    }

    static GltfFile Read(const std::string& bytes) {
        GltfFile f;
        if (bytes.rfind("glTF", 0) == 0) {
            uint32_t length = 0;
            std::memcpy(&length, bytes.data() + 12, 4);
            f.json = nlohmann::json::parse(bytes.substr(20, length));
            if (bytes.size() > 20 + length + 8) f.bin = bytes.substr(20 + length + 8);
        } else {
            f.json = nlohmann::json::parse(bytes);
            if (f.json.contains("buffers")) {
                const std::string uri = f.json["buffers"][0]["uri"];
                const std::string prefix = "data:application/octet-stream;base64,";
                if (uri.rfind(prefix, 0) != 0) throw std::runtime_error("buffer is not a data URI");
                f.bin = Base64Decode(uri.substr(prefix.size()));
            }
        }
        return f;
    }

    // The accessor's elements as floats (or as indices), component by component.
    std::vector<double> Accessor(int index) const {
        const nlohmann::json& a = json["accessors"][index];
        const nlohmann::json& view = json["bufferViews"][a["bufferView"].get<int>()];
        const size_t count = a["count"],
                     offset = view["byteOffset"].get<size_t>() + a.value("byteOffset", size_t{0});
        const std::string type = a["type"];
        const size_t components = type == "SCALAR" ? 1 : type == "VEC2" ? 2 : type == "VEC3" ? 3 : 4;
        const int componentType = a["componentType"];
        std::vector<double> out(count * components);
        for (size_t i = 0; i < out.size(); ++i) {
            if (componentType == 5126) {
                float v;
                std::memcpy(&v, bin.data() + offset + 4 * i, 4);
                out[i] = v;
            } else if (componentType == 5125) {
                uint32_t v;
                std::memcpy(&v, bin.data() + offset + 4 * i, 4);
                out[i] = v;
            } else {
                uint16_t v;
                std::memcpy(&v, bin.data() + offset + 2 * i, 2);
                out[i] = v;
            }
        }
        return out;
    }
};

// A triangle as drawn: its corners in world space, rounded to a thousandth and started at its
// smallest corner (keeping its winding), and what it is drawn with. The rounding is shifted by a third
// of a thousandth so that its edges lie away from the decimals that sizes and places are given in
// (two paths to one corner differ in the last bits of a float and must round alike).
struct WorldTriangle {
    std::array<int64_t, 9> corners;
    std::string material;
    bool operator<(const WorldTriangle& o) const {
        return std::tie(corners, material) < std::tie(o.corners, o.material);
    }
    bool operator==(const WorldTriangle& o) const = default;
};

inline void PrintTo(const WorldTriangle& t, std::ostream* os) {
    *os << "(";
    for (size_t i = 0; i < 9; ++i)
        *os << (i == 0 ? "" : i % 3 == 0 ? " | " : " ") << static_cast<double>(t.corners[i]) / 1000;
    *os << ") " << t.material;
}

// Whether two sorted lists hold the same triangles; else how many each has and the first difference.
inline ::testing::AssertionResult SameTriangles(const std::vector<WorldTriangle>& a,
                                                const std::vector<WorldTriangle>& b) {
    if (a == b) return ::testing::AssertionSuccess();
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    std::ostringstream out;
    out << a.size() << " triangles against " << b.size() << "; the first difference, at " << i << ": ";
    if (i < a.size()) PrintTo(a[i], &out);
    out << " against ";
    if (i < b.size()) PrintTo(b[i], &out);
    return ::testing::AssertionFailure() << out.str();
}

inline WorldTriangle MakeTriangle(const std::array<engine::Vector3, 3>& v, std::string material) {
    std::array<std::array<int64_t, 3>, 3> c;
    for (int i = 0; i < 3; ++i)
        for (int a = 0; a < 3; ++a)
            c[static_cast<size_t>(i)][static_cast<size_t>(a)] = static_cast<int64_t>(
                std::llround(static_cast<double>(v[static_cast<size_t>(i)][a]) * 1000 + 0.318));
    const size_t first = static_cast<size_t>(std::min_element(c.begin(), c.end()) - c.begin());
    WorldTriangle t{{}, std::move(material)};
    for (size_t i = 0; i < 3; ++i)
        for (size_t a = 0; a < 3; ++a)
            t.corners[3 * i + a] = c[(first + i) % 3][a];
    return t;
}

inline engine::Matrix4x4 NodeMatrix(const nlohmann::json& node) {
    engine::Vector3 t(0), s(1);
    engine::Quaternion r(1, 0, 0, 0);
    if (node.contains("translation"))
        t = {node["translation"][0], node["translation"][1], node["translation"][2]};
    if (node.contains("rotation"))
        r = engine::Quaternion(node["rotation"][3].get<float>(), node["rotation"][0].get<float>(),
                               node["rotation"][1].get<float>(), node["rotation"][2].get<float>());
    if (node.contains("scale")) s = {node["scale"][0], node["scale"][1], node["scale"][2]};
    return engine::math::TRS(t, r, s);
}

// Every triangle the file's scene draws, sorted; the material is named by its name.
inline std::vector<WorldTriangle> WorldTriangles(const GltfFile& f) {
    std::vector<WorldTriangle> out;
    const nlohmann::json& j = f.json;
    const auto drawMesh = [&](int mesh, const engine::Matrix4x4& m) {
        for (const auto& p : j["meshes"][mesh]["primitives"]) {
            const std::vector<double> positions = f.Accessor(p["attributes"]["POSITION"]);
            const std::vector<double> indices = f.Accessor(p["indices"]);
            const std::string material = j["materials"][p["material"].get<int>()]["name"];
            for (size_t i = 0; i + 2 < indices.size(); i += 3) {
                std::array<engine::Vector3, 3> v;
                for (size_t k = 0; k < 3; ++k) {
                    const auto at = static_cast<size_t>(indices[i + k]) * 3;
                    v[k] = engine::Vector3(m * engine::Vector4(static_cast<float>(positions[at]),
                                                               static_cast<float>(positions[at + 1]),
                                                               static_cast<float>(positions[at + 2]), 1));
                }
                out.push_back(MakeTriangle(v, material));
            }
        }
    };
    std::function<void(int, const engine::Matrix4x4&)> visit = [&](int n, const engine::Matrix4x4& parent) {
        const nlohmann::json& node = j["nodes"][n];
        const engine::Matrix4x4 m = parent * NodeMatrix(node);
        if (node.contains("mesh")) {
            const nlohmann::json* instancing = nullptr;
            if (node.contains("extensions") && node["extensions"].contains("EXT_mesh_gpu_instancing"))
                instancing = &node["extensions"]["EXT_mesh_gpu_instancing"]["attributes"];
            if (!instancing) {
                drawMesh(node["mesh"], m);
            } else {
                const std::vector<double> t = f.Accessor((*instancing)["TRANSLATION"]);
                const std::vector<double> r = instancing->contains("ROTATION")
                                                  ? f.Accessor((*instancing)["ROTATION"])
                                                  : std::vector<double>{};
                const std::vector<double> s = instancing->contains("SCALE")
                                                  ? f.Accessor((*instancing)["SCALE"])
                                                  : std::vector<double>{};
                for (size_t i = 0; i < t.size() / 3; ++i) {
                    nlohmann::json placement = {{"translation", {t[3 * i], t[3 * i + 1], t[3 * i + 2]}}};
                    if (!r.empty())
                        placement["rotation"] = {r[4 * i], r[4 * i + 1], r[4 * i + 2], r[4 * i + 3]};
                    if (!s.empty()) placement["scale"] = {s[3 * i], s[3 * i + 1], s[3 * i + 2]};
                    drawMesh(node["mesh"], m * NodeMatrix(placement));
                }
            }
        }
        if (node.contains("children"))
            for (const auto& c : node["children"])
                visit(c, m);
    };
    for (const auto& n : j["scenes"][j.value("scene", 0)]["nodes"])
        visit(n, engine::Matrix4x4(1.0f));
    std::sort(out.begin(), out.end());
    return out;
}

// An OBJ file's triangles ("f a//a b//b c//c"), sorted, with no material.
inline std::vector<WorldTriangle> ObjTriangles(const std::string& obj) {
    std::vector<engine::Vector3> v;
    std::vector<WorldTriangle> out;
    std::istringstream in(obj);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string kind;
        l >> kind;
        engine::Vector3 p;
        if (kind == "v" && l >> p.x >> p.y >> p.z) v.push_back(p);
        if (kind == "f") {
            std::array<engine::Vector3, 3> corners;
            std::string corner;
            for (auto& c : corners)
                if (l >> corner) c = v.at(std::stoul(corner) - 1);
            out.push_back(MakeTriangle(corners, ""));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

template <class Position, class Normal>
int InsideOut(const std::vector<uint32_t>& indices, Position position, Normal normal) {
    int wrong = 0;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const engine::Vector3 a = position(indices[i]), b = position(indices[i + 1]),
                              c = position(indices[i + 2]);
        if (glm::dot(glm::cross(b - a, c - a), normal(indices[i])) <= 0) ++wrong;
    }
    return wrong;
}

// Over every primitive of every mesh, in the meshes' own space.
inline int InsideOutTriangles(const GltfFile& f) {
    int wrong = 0;
    for (const auto& mesh : f.json["meshes"])
        for (const auto& p : mesh["primitives"]) {
            const std::vector<double> positions = f.Accessor(p["attributes"]["POSITION"]);
            const std::vector<double> normals = f.Accessor(p["attributes"]["NORMAL"]);
            const std::vector<double> indices = f.Accessor(p["indices"]);
            const std::vector<uint32_t> list(indices.begin(), indices.end());
            const auto at = [](const std::vector<double>& data) {
                return [&data](uint32_t i) {
                    return engine::Vector3(data[3 * i], data[3 * i + 1], data[3 * i + 2]);
                };
            };
            wrong += InsideOut(list, at(positions), at(normals));
        }
    return wrong;
}

inline int InsideOutTrianglesOfObj(const std::string& obj) {
    std::vector<engine::Vector3> v, vn;
    std::vector<uint32_t> faces;
    std::istringstream in(obj);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string kind;
        l >> kind;
        engine::Vector3 p;
        if (kind == "v" && l >> p.x >> p.y >> p.z) v.push_back(p);
        if (kind == "vn" && l >> p.x >> p.y >> p.z) vn.push_back(p);
        if (kind == "f") {
            std::string corner;
            while (l >> corner)
                faces.push_back(static_cast<uint32_t>(std::stoul(corner)) - 1);  // "a//a": vertex a, normal a
        }
    }
    return InsideOut(
        faces, [&](uint32_t i) { return v[i]; }, [&](uint32_t i) { return vn[i]; });
}

}  // namespace export_test
