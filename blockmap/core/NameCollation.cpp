#include "blockmap/core/NameCollation.h"

#include <cstdlib>

// What every build shares; the comparison itself is ICU's on the desktop (NameCollationIcu.cpp) and the
// page's Intl.Collator in the browser (NameCollationIntl.cpp).

namespace VimbleMapEditor::Core {

NameCollation::~NameCollation() = default;
NameCollation::NameCollation(NameCollation&&) noexcept = default;
NameCollation& NameCollation::operator=(NameCollation&&) noexcept = default;

NameCollation NameCollation::ForUser() {
    return NameCollation(UserLocale());
}

std::string NameCollation::UserLocale() {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"})
        if (const char* value = std::getenv(variable); value && *value) return IcuLocaleOf(value);
    return "";
}

std::string NameCollation::IcuLocaleOf(std::string_view name) {
    // language[_territory][.codeset][@modifier]: the codeset says nothing about order, and POSIX
    // modifiers ("@euro") are not ICU keywords.
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX") return "";
    return std::string(name);
}

}  // namespace VimbleMapEditor::Core
