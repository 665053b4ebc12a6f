// The browser build's collation: the page's own Intl.Collator, which follows the same Unicode collation
// algorithm and locale data as the desktop's ICU collator (the same tests hold for both).
#include <emscripten/emscripten.h>

#include "blockmap/core/NameCollation.h"

// clang-format off
// A collator for a BCP 47 tag kept in the page; its number, or 0 when the page has no Intl.
EM_JS(int, fb_collator_open, (const char* tag), {
    if (typeof Intl === "undefined" || !Intl.Collator) return 0;
    const all = Module.fbCollators || (Module.fbCollators = {next: 1, byId: {}});
    let wanted = UTF8ToString(tag);
    // A locale the page has no data for (or a malformed tag) gets the root order, as ICU gives it. An
    // unknown tag would otherwise fall back to the browser's own language; English has no tailoring
    // of its own in the collation data, so it is the root order.
    try {
        if (!wanted || Intl.Collator.supportedLocalesOf([wanted]).length === 0) wanted = "en";
    } catch (e) {
        wanted = "en";
    }
    const id = all.next++;
    all.byId[id] = new Intl.Collator(wanted, {usage: "sort", sensitivity: "variant"});
    return id;
});

EM_JS(void, fb_collator_close, (int id), {
    if (Module.fbCollators) delete Module.fbCollators.byId[id];
});

// Malformed UTF-8 reads as U+FFFD here as in ICU.
EM_JS(int, fb_collator_compare, (int id, const char* a, int aLength, const char* b, int bLength), {
    const decode = (p, n) => new TextDecoder("utf-8").decode(HEAPU8.subarray(p, p + n));
    return Module.fbCollators.byId[id].compare(decode(a, aLength), decode(b, bLength));
});
// clang-format on

// The header's opaque collator handle: here the number of the page's collator.
struct UCollator {
    int id = 0;
};

namespace VimbleMapEditor::Core {

namespace {
// "sv_SE" → "sv-SE": ICU ids and BCP 47 tags differ in the separator.
std::string TagOf(std::string id) {
    for (char& c : id)
        if (c == '_') c = '-';
    return id;
}
}  // namespace

void NameCollation::Closer::operator()(UCollator* c) const {
    fb_collator_close(c->id);
    delete c;
}

NameCollation::NameCollation(std::string_view locale) {
    const int id = fb_collator_open(TagOf(IcuLocaleOf(locale)).c_str());
    if (id) collator_.reset(new UCollator{id});
}

int NameCollation::Compare(std::string_view a, std::string_view b) const {
    if (!collator_) {
        // No collation at all: byte order, which at least is an order.
        const int bytes = a.compare(b);
        return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
    }
    const int result = fb_collator_compare(collator_->id, a.data(), static_cast<int>(a.size()), b.data(),
                                           static_cast<int>(b.size()));
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

}  // namespace VimbleMapEditor::Core
