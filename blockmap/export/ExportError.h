#pragma once
// A map that cannot be written in the asked form, or a file that cannot be read back; the message
// names the file and what is wrong.

#include <stdexcept>

namespace VimbleMapEditor::Export {

class ExportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace VimbleMapEditor::Export
