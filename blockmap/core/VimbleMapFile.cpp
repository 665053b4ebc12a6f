#include "blockmap/core/VimbleMapFile.h"

#include <cctype>
#include <string_view>

#include "blockmap/core/VimbleMap.h"
#include "blockmap/core/VimbleMapBinary.h"
#include "engine/content/AssetStore.h"
#include "engine/core/DurableFile.h"
#include "engine/core/JsonParser.h"
#include "engine/core/TypeRegistry.h"

namespace VimbleMapEditor::Core {

bool VimbleMapFile::IsBinaryName(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".vmap";
}

std::unique_ptr<VimbleMap> VimbleMapFile::Load(const std::filesystem::path& file,
                                               engine::content::AssetStore& store) {
    // Only the first bytes tell the form; a FIFO or a device in the map's place is refused unread.
    constexpr size_t kHeadBytes = 4;
    engine::DurableFile::ReadResult read = engine::DurableFile::Read(file, kHeadBytes);
    const bool readHead = read.status == engine::DurableFile::ReadStatus::Read ||
                          read.status == engine::DurableFile::ReadStatus::TooLarge;
    // Anything else is refused with the message every content file gets.
    const std::string start =
        readHead ? std::move(read.bytes) : engine::JsonParser::ReadFile(file, file.string(), kHeadBytes);
    const size_t got = start.size();
    char firstText = 0;  // the first byte that is not white space, if any
    for (size_t i = 0; i < got && !firstText; ++i)
        if (!std::isspace(static_cast<unsigned char>(start[i]))) firstText = start[i];
    const std::string_view head(start.data(), got);
    // The binary reader says best what is wrong with a file that starts as a binary map but ends before
    // its signature does, and with a file named as one that cannot be JSON.
    const bool cutSignature = got > 0 && got < sizeof start && std::string_view("VMAP").starts_with(head);
    const bool namedBinary = IsBinaryName(file) && got > 0 && firstText != '{';
    if (VimbleMapBinary::HasSignature(head) || cutSignature || namedBinary)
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
