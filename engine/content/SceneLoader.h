#pragma once
// Scene files and object trees.
//
// Scene file:  {"name": "Level 1", "objects": [OBJECT, ...]}   ("objects" is required, "name" not)
// OBJECT:
//   {
//     "name": "Fire Engine",            object name (default "Object")
//     "id": "engine",                   optional, unique in the file; target of {"ref": "engine"}
//     "active": true, "layer": 0, "flags": 0,
//     "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z]   (all local)
//     "components": [{"type": "Rigidbody", "enabled": true, "fields": {...}}, ...],
//     "children": [OBJECT, ...],
//     "template": "templates/fire.json" a copy of a template; its name, placement and flags above
//                                       replace the template's, "components" entries patch the
//                                       fields of the copy's first component of that type (or add
//                                       one) and "children" are added to the copy
//     "expose": {"stick": "In Game/Joystick"}   with "template": ids of this file for objects inside
//                                       the copy, by their path of child names below it
//     "patch": {"In Game/Timer": [{"type": "Timer", "fields": {...}}]}   with "template": "components"
//                                       entries for objects inside the copy, by their path
//   }
// Field references: {"ref": "id"} (an object of the same file; a component field takes that object's
// first component of its type), {"asset": "path"} (a template root or a data asset), or null.
// Every error names the file, the object path and the field, and a file that fails loads nothing.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/AssetStore.h"
#include "engine/core/Engine.h"

namespace engine::content {

// Builds a scene (not yet running) from a scene file's JSON.
std::unique_ptr<Scene> BuildScene(Engine& engine, const Json& json, const std::string& fileName,
                                  AssetStore& store, int buildIndex = -1);
std::unique_ptr<Scene> LoadSceneFile(Engine& engine, const std::string& contentPath, AssetStore& store,
                                     int buildIndex = -1);
std::unique_ptr<Scene> LoadSceneText(Engine& engine, std::string_view text, const std::string& name,
                                     AssetStore& store);

// Builds one object tree into `scene` under `parent`. Nothing is left in the scene on error.
SceneObject& BuildObjectTree(Scene& scene, const Json& object, Transform* parent, const std::string& fileName,
                             AssetStore& store);

// Writes a scene's objects back to the scene file form (ids are given to referenced objects).
Json WriteScene(const Scene& scene, AssetStore& store);
Json WriteObjectTree(const SceneObject& root, AssetStore& store);

// The scene list: content/scenes.json, {"scenes": ["scenes/boot.json", ...]}; index n is scene n.
struct SceneList {
    std::vector<std::string> scenes;
    static SceneList Load(AssetStore& store, const std::string& path = "scenes.json");
};
// Makes the engine build scene n from the list's file n.
void UseSceneList(Engine& engine, AssetStore& store, const SceneList& list);

}  // namespace engine::content
