/*
 * Builds scene objects from JSON descriptions and writes them back as JSON. BuildObject makes one
 * object and calls itself for the children; BuildObjectTree wraps it for a single tree, BuildScene
 * for a whole scene. One FileContext lives through a build and holds the ids, the place named in
 * messages and the waiting references, which run once the objects exist. Writing takes two passes
 * as well, ids first and then the objects, so that a reference may point to an object written
 * later. The scene list at the end gives the engine a loader that picks scenes by index.
 */
#include "engine/content/SceneLoader.h"

#include <fmt/format.h>

#include <set>

#include "engine/content/FileContext.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

namespace engine::content {
namespace {

// The set is sorted, so KnownKeys lists the keys in alphabetical order. A key that BuildObject
// learns to read must be added here, or it is rejected as unknown.
const std::set<std::string, std::less<>> kObjectKeys = {
    "name",  "id",         "active",   "layer",    "flags",  "position", "rotation",
    "scale", "components", "children", "template", "expose", "patch"};

std::string KnownKeys() {
    std::string out;
    for (const auto& k : kObjectKeys)
        out += (out.empty() ? "" : ", ") + k;
    return out;
}

// The object at a '/'-separated path of child names below `root` (first child of each name), or null.
SceneObject* FindBelow(SceneObject& root, std::string_view path) {
    // For "Cab/Door" the first round looks for "Cab" and leaves "Door", and the second leaves
    // nothing, which ends the loop. There is no going back: with two children named "Cab", a
    // "Door" in the second is not found. An empty path gives the root itself, so callers that do
    // not want that test for it first.
    SceneObject* at = &root;
    while (at && !path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        SceneObject* next = nullptr;
        for (Transform* child : at->transform().children())
            if (child->object().name() == part) {
                next = &child->object();
                break;
            }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at;
}

template <class T>
T ReadValue(FileContext& ctx, const Json& j, const char* key) {
    // Puts the key into the place named by messages while the codec reads, so a value of the wrong
    // type is reported with its key.
    ReadContext::Scope scope(ctx, std::string("'") + key + "'");
    T v{};
    Codec<T>::Read(j, v, ctx);
    return v;
}

// With patchExisting an entry changes the component of its type that the object already has, and
// adds one if there is none. Without it each entry adds a component, so a plain object can hold
// several of one type.
void ReadComponents(FileContext& ctx, SceneObject& obj, const Json& list, bool patchExisting) {
    if (!list.is_array()) detail::Expected(ctx, "an array of components", list);
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& entry = list[i];
        ReadContext::Scope indexScope(ctx, "component " + std::to_string(i));
        if (!entry.is_object()) detail::Expected(ctx, "a component object", entry);
        for (auto it = entry.begin(); it != entry.end(); ++it)
            if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields")
                ctx.Fail("unknown key '" + it.key() + "' (known: type, enabled, fields)");
        if (!entry.contains("type") || !entry["type"].is_string())
            ctx.Fail("a component needs a \"type\" string");
        const std::string typeName = entry["type"].get<std::string>();
        // Once the type is known its name replaces the index in messages.
        ctx.location.back() = "component '" + typeName + "'";
        const ComponentType* type = TypeRegistry::Get().FindComponent(typeName);
        if (!type) ctx.Fail("unknown component type '" + typeName + "'" + kRegistrationHint);
        // An object has its transform from the start, and BuildObject sets it from the object's
        // own keys.
        if (typeName == "Transform") ctx.Fail("the transform is set with position, rotation and scale");
        Component* c = nullptr;
        // Types are compared by identity, so a component of a derived type does not match, and the
        // first match wins. Two entries of one type in a patch list therefore reach the same
        // component: the second finds the one that the first changed or added.
        if (patchExisting)
            for (const auto& existing : obj.components())
                if (&existing->type() == type) {
                    c = existing.get();
                    break;
                }
        if (!c) {
            // Checked only when a component has to be made; patching an existing one needs no
            // create function.
            if (!type->create) ctx.Fail("the component type '" + typeName + "' is abstract");
            c = obj.AddComponent(*type);
        }
        if (entry.contains("enabled")) c->SetEnabled(ReadValue<bool>(ctx, entry["enabled"], "enabled"));
        if (entry.contains("fields"))
            ReadFields(type->Fields(), static_cast<void*>(c), entry["fields"], ctx, typeName);
    }
}

// Makes one object and its children under `parent`, which is null for a scene's root objects. The
// order matters: the object comes first, then ids and patches inside a template copy, then its own
// settings and components, and the described children last. Object references are left in ctx, so
// the caller must call RunDeferred once the last object is made.
SceneObject& BuildObject(FileContext& ctx, Scene& scene, const Json& json, Transform* parent,
                         const std::string& parentPath) {
    if (!json.is_object()) detail::Expected(ctx, "an object description", json);
    std::string name = "Object";
    if (json.contains("name")) {
        if (!json["name"].is_string()) {
            // The object's own scope needs its name, which is what failed here, so the message
            // names the parent instead.
            ReadContext::Scope scope(ctx, "object under '" + parentPath + "'");
            ctx.Fail("\"name\" must be a string");
        }
        name = json["name"].get<std::string>();
    }
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    // A child's path already names its parents: it takes the place of the parent's entry.
    struct ObjectScope {
        ObjectScope(ReadContext& c, std::string part) : ctx(c) {
            // rfind with position 0 tests for a prefix. While the child "Cab" of "Truck" is read,
            // "object 'Truck'" becomes "object 'Truck/Cab'", and the destructor puts the old text
            // back. After any other entry, such as the file name, a new one is pushed.
            replaced = !c.location.empty() && c.location.back().rfind("object '", 0) == 0;
            if (replaced) {
                saved = c.location.back();
                c.location.back() = std::move(part);
            } else {
                c.location.push_back(std::move(part));
            }
        }
        ~ObjectScope() {
            // Runs on exceptions too, so the list of places matches the nesting again for a caller
            // that catches.
            if (replaced)
                ctx.location.back() = saved;
            else
                ctx.location.pop_back();
        }
        ReadContext& ctx;
        bool replaced = false;
        std::string saved;
    } scope(ctx, "object '" + path + "'");
    for (auto it = json.begin(); it != json.end(); ++it)
        if (!kObjectKeys.count(it.key()))
            ctx.Fail("unknown key '" + it.key() + "' (known: " + KnownKeys() + ")");

    SceneObject* obj = nullptr;
    const bool fromTemplate = json.contains("template");
    if (fromTemplate) {
        if (!json["template"].is_string()) ctx.Fail("\"template\" must be a path string");
        const std::string templatePath = json["template"].get<std::string>();
        SceneObject* proto = nullptr;
        try {
            proto = &ctx.store().LoadTemplate(templatePath);
        } catch (const ContentError& e) {
            ctx.Fail("cannot load template '" + templatePath + "': " + e.what());
        }
        // Patches and settings below go to this copy; the template in the store stays as it was
        // loaded.
        obj = scene.Instantiate(*proto, parent);
        // A copy without a "name" key is not renamed, though messages call it "Object", the
        // default used for the path.
        if (json.contains("name")) obj->SetName(name);
    } else {
        obj = scene.CreateObject(name, parent);
    }
    if (json.contains("id")) {
        if (!json["id"].is_string()) ctx.Fail("\"id\" must be a string");
        ctx.RegisterId(json["id"].get<std::string>(), *obj);
    }
    if (json.contains("expose")) {
        if (!fromTemplate)
            ctx.Fail("\"expose\" gives ids to objects inside a template copy; this object is not one");
        // Runs before the "children" of this description are built, so the paths reach only what
        // the template itself brought.
        const Json& exposed = json["expose"];
        if (!exposed.is_object()) detail::Expected(ctx, "an object of ids and paths", exposed);
        for (auto it = exposed.begin(); it != exposed.end(); ++it) {
            if (!it->is_string()) ctx.Fail("\"expose\": the path of '" + it.key() + "' must be a string");
            const std::string where = it->get<std::string>();
            // An empty path would mean the copy itself, which gets its id through "id", so it is
            // refused.
            SceneObject* inside = where.empty() ? nullptr : FindBelow(*obj, where);
            if (!inside)
                ctx.Fail("\"expose\": the template has no object '" + where + "' for '" + it.key() + "'");
            ctx.RegisterId(it.key(), *inside);
        }
    }
    if (json.contains("patch")) {
        if (!fromTemplate)
            ctx.Fail("\"patch\" changes components inside a template copy; this object is not one");
        const Json& patches = json["patch"];
        if (!patches.is_object()) detail::Expected(ctx, "an object of paths and component lists", patches);
        for (auto it = patches.begin(); it != patches.end(); ++it) {
            // The copy itself is refused here as well; its components are changed through
            // "components".
            SceneObject* inside = it.key().empty() ? nullptr : FindBelow(*obj, it.key());
            if (!inside) ctx.Fail("\"patch\": the template has no object '" + it.key() + "'");
            ReadContext::Scope patchScope(ctx, "patch '" + it.key() + "'");
            ReadComponents(ctx, *inside, it.value(), true);
        }
    }
    // This and the settings below are applied only when their key is present, so a template copy
    // otherwise keeps what Instantiate gave it.
    if (json.contains("active")) obj->SetActive(ReadValue<bool>(ctx, json["active"], "active"));
    if (json.contains("layer")) {
        const int layer = ReadValue<int>(ctx, json["layer"], "layer");
        // Both ends are allowed: 0 and 31 pass, -1 and 32 fail.
        if (layer < 0 || layer > 31) ctx.Fail(fmt::format("layer {} is outside 0..31", layer));
        obj->SetLayer(layer);
    }
    // Any number that fits is taken without a check of its bits; WriteObject writes the same
    // number back.
    if (json.contains("flags"))
        obj->SetEditorFlags(static_cast<EditorFlags>(ReadValue<uint32_t>(ctx, json["flags"], "flags")));
    Transform& t = obj->transform();
    if (json.contains("position")) t.SetLocalPosition(ReadValue<Vector3>(ctx, json["position"], "position"));
    if (json.contains("rotation"))
        t.SetLocalRotation(ReadValue<Quaternion>(ctx, json["rotation"], "rotation"));
    if (json.contains("scale")) t.SetLocalScale(ReadValue<Vector3>(ctx, json["scale"], "scale"));
    // On a template copy an entry for a type already there changes that component instead of
    // adding a second one.
    if (json.contains("components")) ReadComponents(ctx, *obj, json["components"], fromTemplate);
    // Described children are added beside those the template brought; one with the same name is a
    // further object, not a patch.
    if (json.contains("children")) {
        const Json& children = json["children"];
        if (!children.is_array()) detail::Expected(ctx, "an array of children", children);
        for (const Json& child : children)
            BuildObject(ctx, scene, child, &t, path);
    }
    return *obj;
}

}  // namespace

SceneObject& BuildObjectTree(Scene& scene, const Json& object, Transform* parent, const std::string& fileName,
                             AssetStore& store) {
    FileContext ctx(fileName, store);
    // Build under a holder so that a failure can take everything made so far with it.
    // The holder is switched off so that nothing wakes before every reference is resolved.
    SceneObject* holder = scene.CreateObject("(loading)", parent);
    holder->SetActive(false);
    try {
        // The empty parent path keeps the holder's name out of messages.
        SceneObject& root = BuildObject(ctx, scene, object, &holder->transform(), "");
        // Must run while the root is still below the holder: a reference that cannot be resolved
        // then ends in the catch block, and the whole tree goes with the holder.
        ctx.RunDeferred();
        // The root has to leave the holder before the holder is destroyed, or it would be
        // destroyed with it.
        root.transform().SetParent(parent, false);
        scene.DestroyImmediate(holder);
        return root;
    } catch (...) {
        scene.DestroyImmediate(holder);
        // Passed on so that the caller records nothing; LoadTemplate then leaves its maps
        // unchanged.
        throw;
    }
}

std::unique_ptr<Scene> BuildScene(Engine& engine, const Json& json, const std::string& fileName,
                                  AssetStore& store, int buildIndex) {
    FileContext ctx(fileName, store);
    if (!json.is_object()) ctx.Fail("a scene file must hold a JSON object");
    for (auto it = json.begin(); it != json.end(); ++it)
        if (it.key() != "name" && it.key() != "objects")
            ctx.Fail("unknown key '" + it.key() + "' (known: name, objects)");
    // "scenes/level1.json" is named "level1" unless the file gives a name.
    std::string name = std::filesystem::path(fileName).stem().string();
    if (json.contains("name")) name = ReadValue<std::string>(ctx, json["name"], "name");
    auto scene = std::make_unique<Scene>(&engine, name, buildIndex);
    // A file without its objects is more likely a template or a data asset opened as a scene than an
    // empty scene.
    if (!json.contains("objects")) ctx.Fail("a scene file needs an \"objects\" array (it may be empty)");
    const Json& objects = json["objects"];
    if (!objects.is_array()) detail::Expected(ctx, "an array of objects", objects);
    // The objects share one context, so an id must be unique in the whole file, and a reference
    // may cross from one root object to another.
    for (const Json& o : objects)
        BuildObject(ctx, *scene, o, nullptr, "");
    // Comes after the last object, so a reference may name an object that stands later in the
    // file.
    ctx.RunDeferred();
    return scene;  // on an exception the half-built scene is freed without waking anything
}

std::unique_ptr<Scene> LoadSceneFile(Engine& engine, const std::string& contentPath, AssetStore& store,
                                     int buildIndex) {
    // ParseJsonFile does not check the path, so the rule that AssetStore::ReadJson has for assets
    // is repeated here for scenes.
    if (std::filesystem::path(contentPath).is_absolute() || contentPath.find("..") != std::string::npos)
        throw ContentError(contentPath + ": scene paths are relative to the content folder");
    const Json json = ParseJsonFile(store.root() / contentPath, contentPath);
    return BuildScene(engine, json, contentPath, store, buildIndex);
}

std::unique_ptr<Scene> LoadSceneText(Engine& engine, std::string_view text, const std::string& name,
                                     AssetStore& store) {
    // The name serves in error messages and, through its stem, as the scene's name when the text
    // gives none.
    return BuildScene(engine, ParseJsonText(text, name), name, store);
}

// --- writing ---------------------------------------------------------------------------------

namespace {
// An id is the path of names, with a number added when it is taken: two "Door" objects under
// "Truck" get "Truck/Door" and "Truck/Door#2". The number is not passed on to children, so a
// "Handle" in each becomes "Truck/Door/Handle" and "Truck/Door/Handle#2".
void AssignIds(const SceneObject& o, const std::string& parentPath, FileWriteContext& ctx) {
    std::string path = parentPath.empty() ? o.name() : parentPath + "/" + o.name();
    std::string id = path;
    // ctx.ids is keyed by object, so each candidate is compared with the ids given so far; the
    // work grows with the square of the number of objects.
    for (int n = 2;
         std::any_of(ctx.ids.begin(), ctx.ids.end(), [&](const auto& e) { return e.second == id; }); ++n)
        id = path + "#" + std::to_string(n);
    ctx.ids[&o] = id;
    for (const Transform* c : o.transform().children())
        AssignIds(c->object(), path, ctx);
}

// Writes the object in full: a template copy comes out as plain components and children, without a
// "template" key.
Json WriteObject(const SceneObject& o, FileWriteContext& ctx) {
    Json out = Json::object();
    out["name"] = o.name();
    // AssignIds must have covered the object, since operator[] would add an empty id for one it
    // missed.
    out["id"] = ctx.ids[&o];
    // Active, layer 0 and no flags are left out because a newly built object is expected to start
    // that way; so is "enabled" for a component that is on.
    if (!o.activeSelf()) out["active"] = false;
    if (o.layer() != 0) out["layer"] = o.layer();
    if (o.editorFlags() != EditorFlags::None) out["flags"] = static_cast<uint32_t>(o.editorFlags());
    const Transform& t = o.transform();
    Codec<Vector3>::Write(t.localPosition(), out["position"], ctx);
    Codec<Quaternion>::Write(t.localRotation(), out["rotation"], ctx);
    Codec<Vector3>::Write(t.localScale(), out["scale"], ctx);
    Json comps = Json::array();
    for (const auto& c : o.components()) {
        // The transform is already written as position, rotation and scale, and ReadComponents
        // refuses an entry for it.
        if (c.get() == &o.transform()) continue;
        Json entry = Json::object();
        entry["type"] = c->type().name;
        if (!c->enabled()) entry["enabled"] = false;
        entry["fields"] = WriteFields(c->type().Fields(), static_cast<const void*>(c.get()), ctx);
        comps.push_back(std::move(entry));
    }
    if (!comps.empty()) out["components"] = std::move(comps);
    Json kids = Json::array();
    for (const Transform* c : t.children())
        kids.push_back(WriteObject(c->object(), ctx));
    if (!kids.empty()) out["children"] = std::move(kids);
    return out;
}
}  // namespace

// Returns the bare object description; a template file holds it under "root". A reference to an
// object outside the tree that is no stored asset makes this throw.
Json WriteObjectTree(const SceneObject& root, AssetStore& store) {
    FileWriteContext ctx(store);
    AssignIds(root, "", ctx);
    return WriteObject(root, ctx);
}

Json WriteScene(const Scene& scene, AssetStore& store) {
    FileWriteContext ctx(store);
    // All roots get their ids before the first is written, because a component in one may refer to
    // an object in another.
    for (const Transform* r : scene.rootObjects())
        AssignIds(r->object(), "", ctx);
    Json objects = Json::array();
    for (const Transform* r : scene.rootObjects())
        objects.push_back(WriteObject(r->object(), ctx));
    // These are the two keys that BuildScene accepts.
    return Json{{"name", scene.name()}, {"objects", std::move(objects)}};
}

// --- scene list ------------------------------------------------------------------------------

SceneList SceneList::Load(AssetStore& store, const std::string& path) {
    const Json json = ParseJsonFile(store.root() / path, path);
    FileContext ctx(path, store);
    if (!json.is_object() || !json.contains("scenes")) ctx.Fail("the scene list needs a \"scenes\" array");
    SceneList list;
    ReadContext::Scope scope(ctx, "'scenes'");
    Codec<std::vector<std::string>>::Read(json["scenes"], list.scenes, ctx);
    // An empty list would give UseSceneList a count of zero and no index to open.
    if (list.scenes.empty()) ctx.Fail("the scene list is empty");
    return list;
}

void UseSceneList(Engine& engine, AssetStore& store, const SceneList& list) {
    engine.SetSceneLoader(
        [&store, scenes = list.scenes](Engine& e, int index) {
            // at() throws std::out_of_range for an index outside the list; a negative one becomes
            // a huge size_t and is caught the same way. The index also becomes the scene's build
            // index.
            return LoadSceneFile(e, scenes.at(static_cast<size_t>(index)), store, index);
        },
        static_cast<int>(list.scenes.size()));
}

}  // namespace engine::content
