#pragma once
// A picture file of the content folder, as a widget field: content names it by its path
// ("ui/tick.png"), an empty string or null for none. Pictures are read with stb_image (PNG, and the
// other formats it knows) once per process and shared; a file that cannot be read is a content error
// naming the file and the reason.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/JsonFwd.h"
#include "engine/core/ReflectionFwd.h"
#include "engine/gui/GuiTexture.h"

namespace engine::ui {

struct Sprite {
    std::string path;
    std::shared_ptr<gui::GuiTexture> texture;

    explicit operator bool() const { return texture != nullptr; }

    // The picture at `contentPath` (relative to the content folder). Throws ContentError.
    static Sprite Load(const std::string& contentPath);
};

}  // namespace engine::ui

template <>
struct engine::Codec<engine::ui::Sprite> {
    static void Read(const Json& j, engine::ui::Sprite& v, ReadContext& ctx);
    static void Write(const engine::ui::Sprite& v, Json& out, WriteContext& ctx);
    static void Copy(const engine::ui::Sprite& s, engine::ui::Sprite& d, CloneContext&) { d = s; }
};
