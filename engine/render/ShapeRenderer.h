#pragma once
// Draws one procedural mesh with a plain colour material at its object's placement. Renderers of
// the same mesh are drawn together in one instanced call; a colour with alpha below 1 is drawn
// blended, after everything opaque. Below a StaticGroup the group draws it from prepared buffers.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/PrimitiveMesh.h"

namespace engine::render {

class StaticGroup;

class ShapeRenderer final : public Component {
  public:
    PrimitiveMesh mesh = PrimitiveMesh::Box;
    Color color{1, 1, 1, 1};

    static void Reflect(TypeBuilder& b);

    void OnEnabled();
    void OnDisabled();

    bool transparent() const { return color.a < 1.0f; }

  private:
    friend class RenderList;
    friend class StaticGroup;
    bool IsRegistered() const { return group_ != nullptr || listIndex_ >= 0; }
    int listIndex_ = -1;            // in the render list's loose renderers
    StaticGroup* group_ = nullptr;  // or the group that draws it
    int groupIndex_ = -1;
};

}  // namespace engine::render
