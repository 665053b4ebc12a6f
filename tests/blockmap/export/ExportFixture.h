#pragma once
// A small map with templates and the scene a map renderer builds from them: layer objects, and under
// them one copy of the block's template per block at its cell, turned by its rotation.
//
//   Ground: grass (0, 0, 0), grass (1, 0, 0), stone (0, 1, 0)    solid boxes: three shared faces
//   Items:  tree (1, 1, 0) turned once: a brown trunk box and a green crown box, both smaller than a cell

#include <memory>

#include "blockmap/core/VimbleMap.h"
#include "engine/core/Engine.h"
#include "engine/render/ShapeRenderer.h"

namespace export_test {

using engine::Color;
using engine::Vector3;

inline const Color kGrass{0.2f, 0.7f, 0.2f, 1}, kStone{0.5f, 0.5f, 0.55f, 1}, kTrunk{0.45f, 0.3f, 0.1f, 1},
    kCrown{0.1f, 0.5f, 0.15f, 1};

struct ExportFixture {
    engine::Engine engine;
    engine::Scene templates{nullptr, "templates"};
    std::vector<engine::SceneObject*> palette;  // grass, stone, tree
    VimbleMapEditor::Core::VimbleMap map;
    engine::SceneObject* root = nullptr;

    static engine::SceneObject* Box(engine::Scene& scene, const char* name, const Color& colour,
                                    engine::Transform* parent = nullptr, Vector3 position = Vector3(0),
                                    Vector3 scale = Vector3(1)) {
        engine::SceneObject* o = scene.CreateObject(name, parent);
        o->transform().SetLocalPosition(position);
        o->transform().SetLocalScale(scale);
        auto* shape = o->AddComponent<engine::render::ShapeRenderer>();
        shape->color = colour;
        return o;
    }

    explicit ExportFixture(float cell = 1) {
        palette.push_back(Box(templates, "Grass", kGrass));
        palette.push_back(Box(templates, "Stone", kStone));
        engine::SceneObject* tree = templates.CreateObject("Tree");
        Box(templates, "Trunk", kTrunk, &tree->transform(), {0, -0.2f, 0}, {0.2f, 0.6f, 0.2f});
        Box(templates, "Crown", kCrown, &tree->transform(), {0, 0.3f, 0}, {0.8f, 0.4f, 0.8f});
        palette.push_back(tree);

        map.name = "Fixture";
        auto add = [](VimbleMapEditor::Core::VimbleLayer& layer, int x, int y, int z, int index,
                      int rot = 0) {
            auto b = std::make_unique<VimbleMapEditor::Core::VimbleBlock>();
            b->SetPosition({x, y, z});
            b->SetIndex(index);
            b->SetRotZ(rot);
            layer.Blocks.push_back(std::move(b));
        };
        auto& ground = map.AddLayer("Ground");
        add(ground, 0, 0, 0, 0);
        add(ground, 1, 0, 0, 0);
        add(ground, 0, 1, 0, 1);
        auto& items = map.AddLayer("Items");
        add(items, 1, 1, 0, 2, 1);
        Build(cell);
    }

    // What the renderer makes with cell size `cell`, pivot at the centre and templates scaled by the cell.
    void Build(float cell) {
        if (root) engine.scene().DestroyImmediate(root);
        root = engine.scene().CreateObject("Fixture");
        for (int l = 0; l < map.LayerCount(); ++l) {
            const auto* layer = map[l];
            engine::SceneObject* layerObject =
                engine.scene().CreateObject(layer->LayerName, &root->transform());
            layerObject->SetActive(layer->Visible);
            for (const auto& block : layer->Blocks) {
                engine::SceneObject* o = engine.scene().Instantiate(
                    *palette[static_cast<size_t>(block->Index())], &layerObject->transform());
                o->transform().SetLocalPosition(Vector3(block->Position()) * cell);
                o->transform().SetLocalEuler({0, 90.0f * static_cast<float>(block->RotZ()), 0});
                o->transform().SetLocalScale(Vector3(cell));
            }
        }
    }
};

}  // namespace export_test
