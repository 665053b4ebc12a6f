/*
 * Turns content files into templates and data assets, keeps them under their normalised paths, and
 * turns data assets back into text. A load looks in the maps first, then marks the path as in
 * progress, reads the JSON, checks its shape and builds the object; the maps are filled after the
 * build has succeeded. Asset references met while reading come back from FileContext to LoadAny,
 * so one load can nest others. paths_ is the reverse index with which the writer turns an object
 * pointer back into a path.
 */
#include "engine/content/AssetStore.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "engine/content/FileContext.h"
#include "engine/content/SceneLoader.h"
#include "engine/core/Application.h"
#include "engine/core/DurableFile.h"
#include "engine/core/JsonParser.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

namespace engine::content {

Json ParseJsonText(std::string_view text, const std::string& name) {
    return JsonParser::Parse(text, name);
}

Json ParseJsonFile(const std::filesystem::path& file, const std::string& name) {
    return JsonParser::ParseFile(file, name);
}

// --- FileContext -----------------------------------------------------------------------------

Object* FileContext::ResolveReference(const Json& value) {
    // An id is found only if RegisterId has already run for its object, which is why references
    // wait in the deferred queue until the whole file is built.
    if (value.contains("ref")) {
        if (!value["ref"].is_string()) Fail("a reference id must be a string");
        const std::string id = value["ref"].get<std::string>();
        auto it = ids_.find(id);
        if (it == ids_.end()) Fail("no object with id '" + id + "' in this file");
        return it->second;
    }
    if (!value["asset"].is_string()) Fail("an asset reference must be a path string");
    const std::string path = value["asset"].get<std::string>();
    try {
        return &store_.LoadAny(path);
    } catch (const ContentError& e) {
        // The inner message is kept and this file's place put around it, so a failure several
        // files deep reads as a chain.
        Fail("cannot load asset '" + path + "': " + e.what());
    }
}

void FileContext::RunDeferred() {
    // The size is read again on each round, so a function deferred by another one runs in the same
    // pass.
    for (size_t i = 0; i < deferred_.size(); ++i)
        deferred_[i]();
    deferred_.clear();
}

void FileContext::RegisterId(const std::string& id, SceneObject& object) {
    // emplace leaves the first holder of the id in place, and its false result reveals the
    // duplicate.
    if (!ids_.emplace(id, &object).second) Fail("the id '" + id + "' is used twice");
}

Json FileWriteContext::ReferenceTo(const Object* target) {
    if (!target) return nullptr;
    // Ids of the written tree come before stored paths: a template root that is itself being
    // written is referred to by its id, not by its file.
    if (auto it = ids.find(target); it != ids.end()) return Json{{"ref", it->second}};
    const std::string path = store_.PathOf(target);
    if (!path.empty()) return Json{{"asset", path}};
    throw ContentError(
        "cannot write a reference to an object that is neither in the written tree nor a stored asset");
}

// --- AssetStore ------------------------------------------------------------------------------

AssetStore::AssetStore(std::filesystem::path root)
    : root_(std::move(root)), templates_(std::make_unique<Scene>(nullptr, "Templates")) {}

AssetStore::~AssetStore() {
    // Components in the template scene can refer to data assets, so the scene goes first. Left to
    // member order the assets would go first, since members are destroyed in reverse order of
    // declaration.
    templates_.reset();
    assets_.clear();
}

AssetStore& AssetStore::Default() {
    static AssetStore store(Application::ContentFolder());
    return store;
}

std::string AssetStore::Normalise(std::string_view path) const {
    std::string p(path);
    // Slashes are unified before the prefix is cut, so ".\maps\a.json" becomes "./maps/a.json" and
    // then "maps/a.json". The result is the key of both maps, so each lookup must pass through
    // here.
    std::replace(p.begin(), p.end(), '\\', '/');
    while (p.rfind("./", 0) == 0)
        p = p.substr(2);
    return p;
}

Json AssetStore::ReadJson(const std::string& path) const {
    const std::filesystem::path rel(path);
    // The test for ".." is on the text, not on path steps, so a file called "a..b.json" is refused
    // too.
    if (rel.is_absolute() || path.find("..") != std::string::npos)
        throw ContentError(path + ": content paths are relative to the content folder and stay inside it");
    return ParseJsonFile(root_ / rel, path);
}

namespace {
// Holds a path on the stack of running loads for the length of one load. If a.json refers to
// b.json and that back to a.json, the stack is [a.json, b.json] when a.json is asked for again,
// and the constructor throws. It throws before the push, and no destructor runs then, so the stack
// stays balanced.
struct LoadingGuard {
    LoadingGuard(std::vector<std::string>& stack, const std::string& path) : stack_(stack) {
        if (std::find(stack.begin(), stack.end(), path) != stack.end())
            throw ContentError(path + ": the file refers to itself through its assets");
        stack.push_back(path);
    }
    ~LoadingGuard() { stack_.pop_back(); }
    std::vector<std::string>& stack_;
};
}  // namespace

SceneObject& AssetStore::LoadTemplate(std::string_view rawPath) {
    const std::string path = Normalise(rawPath);
    if (auto it = templateRoots_.find(path); it != templateRoots_.end() && it->second) return *it->second;
    LoadingGuard guard(loading_, path);
    const Json json = ReadJson(path);
    if (!json.is_object() || !json.contains("root")) {
        if (json.is_object() && json.contains("type"))
            throw ContentError(path + ": this is a data asset, not a template");
        throw ContentError(path + ": a template file needs a \"root\" object");
    }
    for (auto it = json.begin(); it != json.end(); ++it)
        if (it.key() != "root") throw ContentError(path + ": unknown key '" + it.key() + "' (known: root)");
    // On failure BuildObjectTree removes what it made and throws past the two map entries below,
    // so the next call reads the file afresh.
    SceneObject& root = BuildObjectTree(*templates_, json["root"], nullptr, path, *this);
    templateRoots_[path] = &root;
    paths_[&root] = path;
    return root;
}

std::unique_ptr<DataAsset> AssetStore::FromJson(const Json& json, const std::string& where) {
    FileContext ctx(where, *this);
    if (!json.is_object()) ctx.Fail("a data asset file must hold a JSON object");
    for (auto it = json.begin(); it != json.end(); ++it)
        if (it.key() != "type" && it.key() != "name" && it.key() != "fields")
            ctx.Fail("unknown key '" + it.key() + "' (known: type, name, fields)");
    if (!json.contains("type") || !json["type"].is_string()) ctx.Fail("a data asset needs a \"type\" string");
    const std::string typeName = json["type"].get<std::string>();
    const AssetType* type = TypeRegistry::Get().FindAsset(typeName);
    if (!type) ctx.Fail("unknown data asset type '" + typeName + "'" + kRegistrationHint);
    if (!type->create) ctx.Fail("the asset type '" + typeName + "' cannot be made");
    std::unique_ptr<DataAsset> asset = type->create();
    if (json.contains("name")) {
        if (!json["name"].is_string()) ctx.Fail("\"name\" must be a string");
        asset->name = json["name"].get<std::string>();
    } else {
        // Without a name the file's stem serves: "maps/level1.json" gives "level1".
        asset->name = std::filesystem::path(where).stem().string();
    }
    if (json.contains("fields")) {
        ReadContext::Scope scope(ctx, "asset '" + typeName + "'");
        ReadFields(type->fields, static_cast<void*>(asset.get()), json["fields"], ctx, typeName);
    }
    // The queue lives in ctx, which ends with this function, so the waiting references must be
    // resolved before the asset is handed out.
    ctx.RunDeferred();
    return asset;
}

DataAsset& AssetStore::LoadAsset(std::string_view rawPath) {
    const std::string path = Normalise(rawPath);
    if (auto it = assets_.find(path); it != assets_.end()) return *it->second;
    LoadingGuard guard(loading_, path);
    const Json json = ReadJson(path);
    if (json.is_object() && json.contains("root") && !json.contains("type"))
        throw ContentError(path + ": this is a template, not a data asset");
    std::unique_ptr<DataAsset> asset = FromJson(json, path);
    asset->assetPath = path;
    // Moving the unique_ptr into the map does not move the asset, so this reference and the key in
    // paths_ stay valid.
    DataAsset& ref = *asset;
    paths_[&ref] = path;
    assets_[path] = std::move(asset);
    return ref;
}

Object& AssetStore::LoadAny(std::string_view rawPath) {
    const std::string path = Normalise(rawPath);
    if (auto it = templateRoots_.find(path); it != templateRoots_.end() && it->second) return *it->second;
    if (auto it = assets_.find(path); it != assets_.end()) return *it->second;
    // Read here just to learn the kind; the chosen loader reads the file again, and its
    // LoadingGuard detects cycles. A file with both "root" and "type" goes to LoadAsset, where
    // FromJson rejects "root" as an unknown key.
    const Json json = ReadJson(path);
    if (json.is_object() && json.contains("root") && !json.contains("type")) return LoadTemplate(path);
    return LoadAsset(path);
}

// The store becomes the owner, and the asset must not be null.
DataAsset& AssetStore::Adopt(std::unique_ptr<DataAsset> asset, std::string path) {
    path = Normalise(path);
    asset->assetPath = path;
    DataAsset& ref = *asset;
    paths_[&ref] = path;
    assets_[path] = std::move(asset);
    return ref;
}

std::string AssetStore::PathOf(const Object* object) const {
    auto it = paths_.find(object);
    return it == paths_.end() ? std::string() : it->second;
}

Json AssetStore::ToJson(const DataAsset& asset) {
    // typeid on the reference gives the asset's dynamic type, so the derived type's fields are
    // written. The context's ids stay empty here, so a reference can be written only to a stored
    // asset or as null.
    const AssetType* type = TypeRegistry::Get().FindAsset(typeid(asset));
    if (!type) throw ContentError("the asset '" + asset.name + "' is of a type that was never registered");
    FileWriteContext ctx(*this);
    Json out = Json::object();
    out["type"] = type->name;
    out["name"] = asset.name;
    out["fields"] = WriteFields(type->fields, static_cast<const void*>(&asset), ctx);
    return out;
}

std::string AssetStore::ToText(const DataAsset& asset) {
    return ToJson(asset).dump(1, '\t') + '\n';
}

void AssetStore::Save(const DataAsset& asset, const std::filesystem::path& file) {
    std::string error;
    // The text is made before Write is called, so an asset that cannot be converted leaves the
    // existing file untouched.
    if (!DurableFile::Write(file, ToText(asset), DurableFile::kDefaultMode, &error))
        throw ContentError(error);
}

std::unique_ptr<DataAsset> AssetStore::ReadFile(const std::filesystem::path& file) {
    // The path rules of ReadJson do not apply here; the full path serves in messages, and its stem
    // as the default asset name.
    const std::string name = file.string();
    return FromJson(ParseJsonFile(file, name), name);
}

}  // namespace engine::content
