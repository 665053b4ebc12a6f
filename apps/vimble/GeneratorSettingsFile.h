#pragma once
// A generator settings file: a JSON object of the generator's stored fields ("m_SizeX", "m_Items",
// ...); fields it leaves out keep their defaults. References ("m_Palette": {"asset": ...}) are
// resolved against the content store.

#include <filesystem>
#include <string>
#include <vector>

namespace engine::content {
class AssetStore;
}
namespace VimbleMapEditor::Core {
class VimbleGenerator;
}

class GeneratorSettingsFile {
  public:
    // Throws engine::ContentError naming the file, the field and what is wrong.
    static void Read(const std::filesystem::path& file, VimbleMapEditor::Core::VimbleGenerator& generator,
                     engine::content::AssetStore& store);
    // One line per setting the generator clamps ("S.json: m_SizeX is 160, outside 8..128: 128 is
    // used"), for a tool to tell its user; empty when every value applies as written.
    static std::vector<std::string> ClampNotes(const std::string& file,
                                               const VimbleMapEditor::Core::VimbleGenerator& generator);
};
