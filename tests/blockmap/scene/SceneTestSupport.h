#pragma once
// A running scene with a map root carrying a renderer, and templates made in a scene that never runs
// (as the content store keeps them), for the tests of the toolkit's scene side.

#include <memory>
#include <ostream>
#include <string>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimblePalette.h"
#include "blockmap/scene/Registration.h"
#include "blockmap/scene/renderer/VimbleRenderer.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/render/ShapeRenderer.h"

namespace VimbleMapEditor::Core {
inline void PrintTo(const BlockLocation& l, std::ostream* os) {
    *os << "(layer " << l.layerIndex << ", block " << l.blockIndex << ", record " << l.block << ")";
}
}  // namespace VimbleMapEditor::Core

namespace scene_test {

using namespace VimbleMapEditor::Core;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;

class MapFixture {
  public:
    MapFixture() {
        RegisterVimbleSceneTypes();
        root = engine.scene().CreateObject("Map Root");
        renderer = root->AddComponent<VimbleRenderer>();
        renderer->SetMap(map.get());
        renderer->SetPalette(palette.get());
    }

    // A template root with a box renderer (or none) and the given local scale.
    SceneObject* Template(const std::string& name, Vector3 scale = {1, 1, 1}, bool box = true) {
        SceneObject* t = templates.CreateObject(name);
        t->transform().SetLocalScale(scale);
        if (box) t->AddComponent<engine::render::ShapeRenderer>();
        return t;
    }
    // A template with a child, for the special blocks that swap children.
    SceneObject* TemplateWithChild(const std::string& name, const std::string& childName) {
        SceneObject* t = Template(name);
        templates.CreateObject(childName, &t->transform());
        return t;
    }
    VimbleBlock* Record(int layer, Vector3Int pos, int index = 0, int rot = 0) {
        while (map->LayerCount() <= layer)
            map->AddLayer("Layer " + std::to_string(map->LayerCount()));
        auto block = std::make_unique<VimbleBlock>();
        block->SetPosition(pos);
        block->SetIndex(index);
        block->SetRotZ(rot);
        VimbleBlock* raw = block.get();
        (*map)[layer]->Blocks.push_back(std::move(block));
        return raw;
    }
    Transform* Block(int layer, int index) { return renderer->GetBlockTF(layer, index); }

    engine::Engine engine;
    engine::Scene templates{nullptr, "Templates"};
    std::unique_ptr<VimbleMap> map = std::make_unique<VimbleMap>();
    std::unique_ptr<VimblePalette> palette = std::make_unique<VimblePalette>();
    SceneObject* root = nullptr;
    VimbleRenderer* renderer = nullptr;
};

}  // namespace scene_test
