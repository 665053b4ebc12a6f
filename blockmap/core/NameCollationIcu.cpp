#include <unicode/ucol.h>

#include <limits>

#include "blockmap/core/NameCollation.h"

namespace VimbleMapEditor::Core {

void NameCollation::Closer::operator()(UCollator* c) const {
    ucol_close(c);
}

NameCollation::NameCollation(std::string_view locale) {
    const std::string id = IcuLocaleOf(locale);
    UErrorCode status = U_ZERO_ERROR;
    collator_.reset(ucol_open(id.c_str(), &status));
    // An id ICU cannot make sense of gets the root, as a locale without data of its own does.
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        collator_.reset(ucol_open("", &status));
        if (U_FAILURE(status)) collator_.reset();
    }
}

int NameCollation::Compare(std::string_view a, std::string_view b) const {
    constexpr size_t kMax = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = UCOL_EQUAL;
    if (collator_ && a.size() <= kMax && b.size() <= kMax)
        result = ucol_strcollUTF8(collator_.get(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                                  static_cast<int32_t>(b.size()), &status);
    if (!collator_ || U_FAILURE(status) || a.size() > kMax || b.size() > kMax) {
        // No collation data at all: byte order, which at least is an order.
        const int bytes = a.compare(b);
        return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
    }
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

}  // namespace VimbleMapEditor::Core
