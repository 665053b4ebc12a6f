#include "blockmap/core/VimbleMapFile.h"

#include <fstream>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapBinary.h"
#include "engine/content/AssetStore.h"
#include "engine/core/DurableFile.h"
#include "engine/core/TypeRegistry.h"

namespace VimbleMapEditor::Core {

bool VimbleMapFile::IsBinaryName(const std::filesystem::path& file) {
    return file.extension() == ".vmap";
}

std::unique_ptr<VimbleMap> VimbleMapFile::Load(const std::filesystem::path& file,
                                               engine::content::AssetStore& store) {
    char start[4] = {};
    {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw engine::ContentError(file.string() + ": cannot open the file");
        in.read(start, sizeof start);
    }
    if (VimbleMapBinary::HasSignature(std::string_view(start, sizeof start)))
        return VimbleMapBinary::Load(file);
    std::unique_ptr<engine::DataAsset> asset = store.ReadFile(file);
    if (auto* map = dynamic_cast<VimbleMap*>(asset.get())) {
        asset.release();
        return std::unique_ptr<VimbleMap>(map);
    }
    const engine::DataAsset& other = *asset;
    const engine::AssetType* type = engine::TypeRegistry::Get().FindAsset(typeid(other));
    throw engine::ContentError(file.string() + ": the asset is a " + (type ? type->name : "data asset") +
                               ", not a VimbleMap");
}

std::string VimbleMapFile::Encode(const VimbleMap& map, const std::filesystem::path& file,
                                  engine::content::AssetStore& store) {
    return IsBinaryName(file) ? VimbleMapBinary::Encode(map) : store.ToText(map);
}

void VimbleMapFile::Save(const VimbleMap& map, const std::filesystem::path& file,
                         engine::content::AssetStore& store) {
    std::string error;
    if (!engine::DurableFile::Write(file, Encode(map, file, store), engine::DurableFile::kDefaultMode,
                                    &error))
        throw engine::ContentError(error);
}

}  // namespace VimbleMapEditor::Core
