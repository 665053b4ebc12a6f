#pragma once
// Files that pass between the user and the program outside its own folders: files the user hands it
// (dropped on its window; in a page, chosen with the page's file picker or dropped on the page) and
// files it hands back (in a page, a download; on the desktop a written file is already where the user
// named it).
//
// A page has no file system of the user's: it writes a file it is handed into the program's own
// (in memory) before naming it here, and a download reads the program's file as it is when handed
// out.

#include <filesystem>
#include <string>
#include <vector>

namespace engine::platform {

// The files handed in since the last call, in the order they came: paths the program can read.
std::vector<std::filesystem::path> TakeHandedFiles();
// Adds one to the files handed in (the window's drop events and the page do).
void HandIn(const std::filesystem::path& file);

// Whether the program can open a file picker here: a page that offers one can; the desktop's window
// has none (files come to it by drop).
bool HasFilePicker();
// Opens the picker for files whose names end in one of `extensions` (".json,.vmap"); what the user
// chooses comes through TakeHandedFiles. Does nothing where there is no picker.
void OpenFilePicker(const std::string& extensions);

// Hands a file the program wrote to the user, under its own name. Returns what the user is told of it
// ("downloaded"), or empty when the file stays where it was written and that is all.
std::string HandOut(const std::filesystem::path& file);

}  // namespace engine::platform
