#include "engine/ui/Sprite.h"

#include <stb_image.h>

#include <map>

#include "engine/core/Application.h"

namespace engine::ui {
namespace {

std::map<std::string, std::shared_ptr<gui::GuiTexture>>& Cache() {
    static std::map<std::string, std::shared_ptr<gui::GuiTexture>> cache;
    return cache;
}

}  // namespace

Sprite Sprite::Load(const std::string& contentPath) {
    const std::filesystem::path relative(contentPath);
    if (relative.is_absolute() || contentPath.find("..") != std::string::npos)
        throw ContentError("picture '" + contentPath + "': paths are relative to the content folder");
    const std::filesystem::path file = Application::ContentFolder() / relative;
    const std::string key = file.lexically_normal().string();
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end()) return {contentPath, it->second};

    int width = 0, height = 0, channels = 0;
    unsigned char* data = stbi_load(key.c_str(), &width, &height, &channels, 4);
    if (!data) {
        const char* reason = stbi_failure_reason();
        throw ContentError("picture '" + contentPath + "': " + (reason ? reason : "cannot be read"));
    }
    std::vector<std::uint8_t> pixels(data, data + static_cast<size_t>(width) * height * 4);
    stbi_image_free(data);
    auto texture = std::make_shared<gui::GuiTexture>(width, height, std::move(pixels));
    cache[key] = texture;
    return {contentPath, texture};
}

}  // namespace engine::ui

void engine::Codec<engine::ui::Sprite>::Read(const Json& j, engine::ui::Sprite& v, ReadContext& ctx) {
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
        v = {};
        return;
    }
    if (!j.is_string()) detail::Expected(ctx, "a picture path or null", j);
    try {
        v = engine::ui::Sprite::Load(j.get<std::string>());
    } catch (const ContentError& e) {
        ctx.Fail(e.what());
    }
}
