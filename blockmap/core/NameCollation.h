#pragma once
// The text ordering palette entries are sorted by name in: the user's collation locale, compared by
// ICU's collator (case and accents count after the letters themselves, each script in the order its
// locale gives it). The locale is read as POSIX programs read it: LC_ALL, else LC_COLLATE, else LANG,
// the first that is set and not empty; none, "C" and "POSIX" mean ICU's root collation, the order of
// the Unicode collation algorithm's default table. Names are UTF-8; malformed bytes compare as U+FFFD.

#include <memory>
#include <string>
#include <string_view>

struct UCollator;

namespace VimbleMapEditor::Core {

class NameCollation {
  public:
    // An ICU locale id ("sv_SE") or a POSIX locale name ("sv_SE.UTF-8@euro"); empty for the root.
    explicit NameCollation(std::string_view locale);
    ~NameCollation();
    NameCollation(NameCollation&&) noexcept;
    NameCollation& operator=(NameCollation&&) noexcept;

    // The collation of the user's locale, as the environment gives it now.
    static NameCollation ForUser();
    // The ICU locale id of the user's collation locale, "" for the root.
    static std::string UserLocale();
    // "sv_SE.UTF-8@euro" → "sv_SE"; "C" and "POSIX" → "".
    static std::string IcuLocaleOf(std::string_view posixName);

    // Negative when a sorts before b, zero when the collation finds them equal, positive otherwise.
    int Compare(std::string_view a, std::string_view b) const;
    bool Less(std::string_view a, std::string_view b) const { return Compare(a, b) < 0; }

  private:
    struct Closer {
        void operator()(UCollator* c) const;
    };
    std::unique_ptr<UCollator, Closer> collator_;
};

}  // namespace VimbleMapEditor::Core
