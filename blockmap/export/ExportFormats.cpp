#include "blockmap/export/ExportFormat.h"

namespace VimbleMapEditor::Export {

// The writers, each in its own file.
ExportOutput WriteVox(const ExportInput& input);   // VoxFormat.cpp
ExportOutput WriteGltf(const ExportInput& input);  // GltfFormat.cpp
ExportOutput WriteObj(const ExportInput& input);   // ObjFormat.cpp

std::span<const ExportFormat> ExportFormats() {
    // One line a format, in the order the help lists them.
    static const ExportFormat formats[] = {
        {"vox", ".vox", {".vox"}, false, WriteVox},
        {"gltf", "glTF binary (.glb)", {".glb"}, true, WriteGltf},
        {"obj", "OBJ with MTL", {".obj", ".mtl"}, true, WriteObj},
    };
    return formats;
}

const ExportFormat* FindExportFormat(std::string_view name) {
    for (const ExportFormat& format : ExportFormats())
        if (format.name == name) return &format;
    return nullptr;
}

}  // namespace VimbleMapEditor::Export
