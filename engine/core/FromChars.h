#pragma once
// The one place that reads floating-point numbers with std::from_chars, so a standard library that has
// only the integer forms (the browser build's) needs a change here only. Same contract as
// std::from_chars in its general format: no leading space or '+', a '.' whatever the locale, "inf" and
// "nan", no hexadecimal prefix; the result names where reading stopped and why it failed.
//
//   float seconds = 0;
//   auto [end, ec] = engine::FromChars(text.data(), text.data() + text.size(), seconds);

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace engine {

namespace detail {
// Reads with the C library's strtof/strtod, within the general format's rules; the fallback for a
// library without floating-point from_chars, compiled everywhere so that its tests run everywhere.
template <class T, class Parse>
std::from_chars_result FromCharsBy(const char* first, const char* last, T& value, Parse parse) {
    if (first == last || std::isspace(static_cast<unsigned char>(*first)) || *first == '+')
        return {first, std::errc::invalid_argument};
    // strtod would read "0x1p3" as hexadecimal; the general format stops after the 0.
    std::string text(first, last);
    const size_t digits = text[0] == '-' ? 1 : 0;
    if (text.size() > digits + 1 && text[digits] == '0' &&
        (text[digits + 1] == 'x' || text[digits + 1] == 'X'))
        text.resize(digits + 1);
    // The C library's reader follows the C locale's '.', which this program never changes.
    errno = 0;
    char* end = nullptr;
    const T parsed = parse(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE && std::isinf(parsed)) return {stop, std::errc::result_out_of_range};
    value = parsed;
    return {stop, std::errc()};
}
}  // namespace detail

inline std::from_chars_result PortableFromChars(const char* first, const char* last, float& value) {
    return detail::FromCharsBy(first, last, value, [](const char* s, char** e) { return std::strtof(s, e); });
}
inline std::from_chars_result PortableFromChars(const char* first, const char* last, double& value) {
    return detail::FromCharsBy(first, last, value, [](const char* s, char** e) { return std::strtod(s, e); });
}

#if defined(__cpp_lib_to_chars)
inline std::from_chars_result FromChars(const char* first, const char* last, float& value) {
    return std::from_chars(first, last, value);
}
inline std::from_chars_result FromChars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}
#else
inline std::from_chars_result FromChars(const char* first, const char* last, float& value) {
    return PortableFromChars(first, last, value);
}
inline std::from_chars_result FromChars(const char* first, const char* last, double& value) {
    return PortableFromChars(first, last, value);
}
#endif

}  // namespace engine
