#pragma once
// Sets the locale variables for one test and puts back what was there.

#include <stdlib.h>

#include <array>
#include <optional>
#include <string>

class LocaleEnvironment {
  public:
    static constexpr std::array<const char*, 3> kVariables = {"LC_ALL", "LC_COLLATE", "LANG"};

    LocaleEnvironment() {
        for (size_t i = 0; i < kVariables.size(); ++i)
            if (const char* v = ::getenv(kVariables[i])) saved_[i] = v;
    }
    ~LocaleEnvironment() {
        for (size_t i = 0; i < kVariables.size(); ++i)
            Set(kVariables[i], saved_[i]);
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

    // LC_ALL, LC_COLLATE and LANG in that order; nullopt unsets one.
    void Use(std::optional<std::string> all, std::optional<std::string> collate = std::nullopt,
             std::optional<std::string> lang = std::nullopt) {
        Set("LC_ALL", all);
        Set("LC_COLLATE", collate);
        Set("LANG", lang);
    }

  private:
    static void Set(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::array<std::optional<std::string>, 3> saved_;
};
