#pragma once
// A generator settings file: a JSON object of the generator's stored fields ("m_SizeX", "m_Items",
// ...); fields it leaves out keep their defaults. References ("m_Palette": {"asset": ...}) are
// resolved against the content store.

#include <filesystem>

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
};
