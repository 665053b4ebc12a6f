#pragma once
// Reading and writing map files in either stored form: the JSON data asset of the content store, or
// the compact binary form (VimbleMapBinary). Writing picks the form by the file name (".vmap" in any
// case is binary, anything else JSON); reading looks at the file's first bytes: "VMAP", or a part of
// it in a file shorter than that, is binary, and so is a file named ".vmap" that does not start as
// JSON does.

#include <filesystem>
#include <memory>

namespace engine::content {
class AssetStore;
}

namespace VimbleMapEditor::Core {

class VimbleMap;

class VimbleMapFile {
  public:
    static bool IsBinaryName(const std::filesystem::path& file);
    // Throws engine::ContentError naming the file and what is wrong; nothing is returned half-read.
    // The store resolves nothing for maps (they hold no references) but reads the JSON form.
    static std::unique_ptr<VimbleMap> Load(const std::filesystem::path& file,
                                           engine::content::AssetStore& store);
    // The bytes Save writes for `file`'s name.
    static std::string Encode(const VimbleMap& map, const std::filesystem::path& file,
                              engine::content::AssetStore& store);
    // Replaces `file` durably (engine::DurableFile: a link's target is replaced, anything but a
    // regular file is refused); throws engine::ContentError with the reason.
    static void Save(const VimbleMap& map, const std::filesystem::path& file,
                     engine::content::AssetStore& store);
};

}  // namespace VimbleMapEditor::Core
