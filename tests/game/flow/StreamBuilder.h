/*
 * Each call appends its bytes to one public vector and returns the builder, so a chain of calls
 * reads in stream order. Nothing checks that the records fit together, which lets a test build a
 * stream the store must refuse.
 */
#pragma once
// Builds serialization streams byte by byte, for files the store did not write itself.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

class StreamBuilder {
  public:
    StreamBuilder& Byte(std::uint8_t value) {
        bytes.push_back(value);
        return *this;
    }
    StreamBuilder& Bytes(std::initializer_list<std::uint8_t> values) {
        bytes.insert(bytes.end(), values);
        return *this;
    }
    StreamBuilder& Int32(std::int32_t value) {
        // Shifting the unsigned value writes the lowest byte first for negative numbers too: 1
        // gives 01 00 00 00 and -1 gives four FF bytes.
        auto bits = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            Byte(static_cast<std::uint8_t>(bits >> (8 * i)));
        return *this;
    }
    StreamBuilder& String(std::string_view text) {
        auto length = static_cast<std::uint32_t>(text.size());
        do {
            std::uint8_t low = length & 0x7F;
            length >>= 7;
            // The length goes out seven bits at a time, lowest first, with the high bit set while
            // more follow: 200 becomes C8 01. An empty text still writes one zero byte.
            Byte(length ? (low | 0x80) : low);
        } while (length);
        for (char c : text)
            Byte(static_cast<std::uint8_t>(c));
        return *this;
    }
    StreamBuilder& Header(std::int32_t rootId = 1) {
        return Byte(0x00).Int32(rootId).Int32(-1).Int32(1).Int32(0);
    }
    StreamBuilder& Library(std::int32_t id, std::string_view name = kLibrary) {
        return Byte(0x0C).Int32(id).String(name);
    }
    StreamBuilder& End() { return Byte(0x0B); }

    static constexpr std::string_view kLibrary =
        "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

    std::vector<std::uint8_t> bytes;
};
