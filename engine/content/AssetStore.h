#pragma once
// The content store: template and data-asset files under the content folder, each loaded once and
// kept for the life of the store. Templates live in a private scene that never runs, so their
// components are never woken; scenes copy them with Scene::Instantiate.
//
// File forms (JSON):
//   template    {"root": OBJECT}
//   data asset  {"type": "VimbleMap", "name": "Level map", "fields": {...}}
// OBJECT is described in SceneLoader.h.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/ContentError.h"
#include "engine/core/DataAsset.h"
#include "engine/core/JsonFwd.h"
#include "engine/core/Scene.h"

namespace engine::content {

class AssetStore {
  public:
    explicit AssetStore(std::filesystem::path root);
    ~AssetStore();
    AssetStore(const AssetStore&) = delete;
    AssetStore& operator=(const AssetStore&) = delete;

    // The store over Application::ContentFolder(); made on first use.
    static AssetStore& Default();

    const std::filesystem::path& root() const { return root_; }

    // Path is relative to the content folder ("templates/fireman.json"). Throws ContentError naming the
    // file and what is wrong; a file that failed leaves nothing behind and is tried again next time.
    SceneObject& LoadTemplate(std::string_view path);
    DataAsset& LoadAsset(std::string_view path);
    template <class T>
    T& LoadAsset(std::string_view path) {
        DataAsset& a = LoadAsset(path);
        if (auto* t = dynamic_cast<T*>(&a)) return *t;
        throw ContentError(std::string(path) + ": the asset is not of the expected type");
    }
    // Loads whichever the file holds: a template root object or a data asset.
    Object& LoadAny(std::string_view path);

    // Takes an asset made in code under a path, so that references can name it and it can be saved.
    DataAsset& Adopt(std::unique_ptr<DataAsset> asset, std::string path);

    // The content path an object was loaded from (template roots and data assets), or empty.
    std::string PathOf(const Object* object) const;

    // Data assets as JSON, fields in declaration order.
    Json ToJson(const DataAsset& asset);
    // Builds a data asset from JSON without keeping it; `where` names the source in messages.
    std::unique_ptr<DataAsset> FromJson(const Json& json, const std::string& where);
    // The text of an asset file: ToJson, indented, with a final line break.
    std::string ToText(const DataAsset& asset);
    // Replaces an asset file durably (engine::DurableFile); throws ContentError with the reason.
    void Save(const DataAsset& asset, const std::filesystem::path& file);
    // Reads an asset file from anywhere (not kept by the store).
    std::unique_ptr<DataAsset> ReadFile(const std::filesystem::path& file);

    Scene& templateScene() { return *templates_; }

  private:
    std::string Normalise(std::string_view path) const;
    Json ReadJson(const std::string& path) const;

    std::filesystem::path root_;
    std::unique_ptr<Scene> templates_;
    std::map<std::string, SceneObject*, std::less<>> templateRoots_;
    std::map<std::string, std::unique_ptr<DataAsset>, std::less<>> assets_;
    std::unordered_map<const Object*, std::string> paths_;
    std::vector<std::string> loading_;  // for cycles
};

// Parses a JSON file or text (JsonParser): every error names the file, a syntax error its line and
// column, nesting beyond the limit the path to where it was passed.
Json ParseJsonFile(const std::filesystem::path& file, const std::string& nameForMessages);
Json ParseJsonText(std::string_view text, const std::string& nameForMessages);

}  // namespace engine::content
