/*
 * Loads pictures of the content folder into shared textures and converts the field to and from
 * JSON. Load checks the path, looks in the cache, and only then reads and decodes the file. The
 * codec's Read goes through Load, while Write needs just the path that Load kept in the sprite.
 */
#include "engine/ui/Sprite.h"

#include <stb_image.h>

#include <map>

#include "engine/core/Application.h"
#include "engine/core/DurableFile.h"
#include "engine/core/Json.h"
#include "engine/core/Reflection.h"

namespace engine::ui {
namespace {

// 64 MiB, which also keeps the byte count within the int that stb_image takes.
constexpr std::size_t kMaxPictureBytes = std::size_t{64} << 20;

// Holds a strong reference to each loaded texture, so a picture stays in memory after the last
// widget using it is gone.
std::map<std::string, std::shared_ptr<gui::GuiTexture>>& Cache() {
    static std::map<std::string, std::shared_ptr<gui::GuiTexture>> cache;
    return cache;
}

}  // namespace

Sprite Sprite::Load(const std::string& contentPath) {
    const std::filesystem::path relative(contentPath);
    // Any ".." is refused, even inside a file name such as "a..b.png".
    if (relative.is_absolute() || contentPath.find("..") != std::string::npos)
        throw ContentError("picture '" + contentPath + "': paths are relative to the content folder");
    const std::filesystem::path file = Application::ContentFolder() / relative;
    // Normalised so that "ui/tick.png" and "ui/./tick.png" share one texture; the sprite keeps the
    // caller's spelling.
    const std::string key = file.lexically_normal().string();
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end()) return {contentPath, it->second};

    // Read as every content file is (a regular file, never blocking, bounded), then decoded.
    const DurableFile::ReadResult read = DurableFile::Read(file, kMaxPictureBytes);
    if (!read.ok()) throw ContentError("picture '" + contentPath + "': " + read.error);
    int width = 0, height = 0, channels = 0;
    // The final 4 asks for four channels whatever the file holds, which is why the copy below
    // counts 4 bytes per pixel and not `channels`.
    unsigned char* data =
        stbi_load_from_memory(reinterpret_cast<const unsigned char*>(read.bytes.data()),
                              static_cast<int>(read.bytes.size()), &width, &height, &channels, 4);
    if (!data) {
        const char* reason = stbi_failure_reason();
        throw ContentError("picture '" + contentPath + "': " + (reason ? reason : "cannot be read"));
    }
    std::vector<std::uint8_t> pixels(data, data + static_cast<size_t>(width) * height * 4);
    stbi_image_free(data);
    auto texture = std::make_shared<gui::GuiTexture>(width, height, std::move(pixels));
    // Reached only after a successful decode: a picture that failed is read again on the next
    // Load.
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

// An empty path becomes null, which Read turns back into an empty sprite.
void engine::Codec<engine::ui::Sprite>::Write(const engine::ui::Sprite& v, Json& out, WriteContext&) {
    out = v.path.empty() ? Json(nullptr) : Json(v.path);
}
