/*
 * Holds the table of formats and the searches over it: by name, by a file's extension, and whether
 * one format accepts a given file. Names must match exactly, while extensions are compared through
 * SameExtension, which ignores case.
 */
#include "blockmap/export/ExportFormat.h"

#include <algorithm>
#include <cctype>

namespace VimbleMapEditor::Export {

// The writers, each in its own file.
ExportOutput WriteVox(const ExportInput& input);   // VoxFormat.cpp
ExportOutput WriteGltf(const ExportInput& input);  // GltfFormat.cpp
ExportOutput WriteObj(const ExportInput& input);   // ObjFormat.cpp

std::span<const ExportFormat> ExportFormats() {
    // One line a format, in the order the help lists them.
    static const ExportFormat formats[] = {
        {"vox", ".vox", {".vox"}, {}, false, false, WriteVox},
        {"gltf", "glTF (.glb binary, .gltf text)", {".glb", ".gltf"}, {}, true, true, WriteGltf},
        {"obj", "OBJ with MTL", {".obj"}, {".mtl"}, true, false, WriteObj},
    };
    // The table is static, so this span and the entry pointers the searches return stay valid
    // after the call.
    return formats;
}

const ExportFormat* FindExportFormat(std::string_view name) {
    for (const ExportFormat& format : ExportFormats())
        if (format.name == name) return &format;
    return nullptr;
}

namespace {

bool SameExtension(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter for bytes above 127: tolower is undefined for a negative char.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

const ExportFormat* FindExportFormatFor(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    // A name without an extension, "-" for standard output among them, picks no format here,
    // though ExportFormatTakes accepts it for any format.
    if (extension.empty()) return nullptr;
    for (const ExportFormat& format : ExportFormats())
        for (const std::string_view e : format.extensions)
            if (SameExtension(e, extension)) return &format;
    return nullptr;
}

bool ExportFormatTakes(const ExportFormat& format, const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    return extension.empty() || std::any_of(format.extensions.begin(), format.extensions.end(),
                                            [&](std::string_view e) { return SameExtension(e, extension); });
}

}  // namespace VimbleMapEditor::Export
