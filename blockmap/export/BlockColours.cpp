/*
 * Picks one colour for a whole template by weighing its shapes. Visit walks the tree, keeps the
 * heaviest enabled shape and gathers the objects that other components refer to. Find uses that
 * shape, or searches the gathered objects in turn when the tree draws nothing itself. The palette
 * functions add the fallback, and all of them rely on the output colour being written only on
 * success.
 */
#include "blockmap/export/BlockColours.h"

#include <cmath>
#include <unordered_set>

#include "blockmap/core/VimblePalette.h"
#include "engine/core/Json.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/render/ShapeRenderer.h"

namespace VimbleMapEditor::Export {

namespace {

using engine::render::PrimitiveMesh;

// Volume of a primitive at unit scale; flat meshes get a small weight so that they lose to any body
// but still count when a template is flat only.
float NominalVolume(PrimitiveMesh mesh) {
    // The formulas fit shapes of diameter 1 and height 1, the capsule adding two half-sphere caps
    // to a full cylinder: about 0.52 for a sphere, 0.79 cylinder, 1.31 capsule, 0.26 cone.
    constexpr float pi = engine::math::kPi;
    switch (mesh) {
        case PrimitiveMesh::Box:
            return 1.0f;
        case PrimitiveMesh::Sphere:
            return pi / 6.0f;
        case PrimitiveMesh::Cylinder:
            return pi / 4.0f;
        case PrimitiveMesh::Capsule:
            return pi / 4.0f + pi / 6.0f;
        case PrimitiveMesh::Cone:
            return pi / 12.0f;
        default:
            return 1e-3f;
    }
}

// Collects the other objects a component's fields point at (variant templates of special blocks).
class ReferenceCollector final : public engine::WriteContext {
  public:
    std::vector<const engine::SceneObject*> found;
    engine::Json ReferenceTo(const engine::Object* target) override {
        if (auto* object = dynamic_cast<const engine::SceneObject*>(target)) found.push_back(object);
        // What gets written is thrown away; the call serves only to see each target.
        return nullptr;
    }
};

struct Largest {
    // Starts below zero so that a shape scaled to zero volume still counts as found.
    float volume = -1;
    engine::Color colour;
};

// Walks the shown part of a template tree (objects switched off in the template are not drawn).
void Visit(const engine::SceneObject& object, const engine::Matrix4x4& toRoot, Largest& largest,
           std::vector<const engine::SceneObject*>& referenced) {
    for (const auto& component : object.components()) {
        if (auto* shape = dynamic_cast<const engine::render::ShapeRenderer*>(component.get())) {
            if (!shape->enabled()) continue;
            // The determinant is the factor by which the matrix changes volume, and fabs handles
            // mirroring: a box scaled by (2, 1, -3) weighs 6. On a tie the shape met first stays.
            const float volume = NominalVolume(shape->mesh) * std::fabs(glm::determinant(glm::mat3(toRoot)));
            if (volume > largest.volume) largest = {volume, shape->color};
            continue;
        }
        ReferenceCollector refs;
        engine::WriteFields(component->type().Fields(),
                            static_cast<const engine::Component*>(component.get()), refs);
        referenced.insert(referenced.end(), refs.found.begin(), refs.found.end());
    }
    for (const engine::Transform* child : object.transform().children()) {
        const engine::SceneObject& c = child->object();
        if (!c.activeSelf()) continue;
        Visit(c,
              toRoot * engine::math::TRS(child->localPosition(), child->localRotation(), child->localScale()),
              largest, referenced);
    }
}

bool Find(const engine::SceneObject& root, engine::Color& colour, std::unordered_set<const void*>& seen) {
    // Stops endless recursion when templates refer to each other in a circle.
    if (!seen.insert(&root).second) return false;
    Largest largest;
    std::vector<const engine::SceneObject*> referenced;
    Visit(root, engine::Matrix4x4(1.0f), largest, referenced);
    if (largest.volume >= 0) {
        colour = largest.colour;
        return true;
    }
    // An object inside this tree was already walked or is switched off, so only outside ones are
    // tried.
    for (const engine::SceneObject* other : referenced)
        if (!other->transform().IsChildOf(root.transform()) && Find(*other, colour, seen)) return true;
    return false;
}

}  // namespace

bool BlockColours::OfTemplate(const engine::SceneObject& root, engine::Color& colour) {
    std::unordered_set<const void*> seen;
    return Find(root, colour, seen);
}

engine::Color BlockColours::OfFallback(const Core::VimblePalette& palette) {
    engine::Color colour = NO_COLOUR;
    // The result can be ignored, since a failed search leaves NO_COLOUR in place.
    if (const engine::SceneObject* fallback = palette.Failback()) OfTemplate(*fallback, colour);
    return colour;
}

std::vector<engine::Color> BlockColours::OfPalette(const Core::VimblePalette& palette) {
    const engine::Color fallback = OfFallback(palette);
    std::vector<engine::Color> colours;
    for (int i = 0; i < palette.Count(); ++i) {
        engine::Color colour = fallback;
        if (const engine::SceneObject* entry = palette[i]; !entry || !OfTemplate(*entry, colour))
            colour = fallback;
        // Empty entries get a colour too, which keeps the list's indices equal to the palette's.
        colours.push_back(colour);
    }
    return colours;
}

}  // namespace VimbleMapEditor::Export
