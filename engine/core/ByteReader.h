#pragma once
// Reads a stored form front to back out of a byte range, and never past its end: every read checks
// that the bytes are there before it touches them, and every count a caller reads can be checked
// against what is left before anything is allocated for it. Values are little-endian; a varint is 7
// bits a byte, low bits first, the high bit set on every byte but the last.
//
// Each read names what it reads ("the block count", "a chunk header"), so that a file that is cut off
// says where. A failure throws engine::ContentError; a codec derives from the reader to put its own
// context in front of the message (the file, the layer, the frame) or to word the short-read message
// its own way.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

class ByteReader {
  public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
    virtual ~ByteReader() = default;
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    std::size_t pos() const { return pos_; }
    std::size_t size() const { return bytes_.size(); }
    std::size_t left() const { return bytes_.size() - pos_; }
    bool atEnd() const { return pos_ == bytes_.size(); }
    std::string_view bytes() const { return bytes_; }
    // The bytes from `from` up to the current position.
    std::string_view Since(std::size_t from) const { return bytes_.substr(from, pos_ - from); }

    // Fails unless `n` more bytes are there.
    void Need(std::uint64_t n, std::string_view what) const {
        if (n > left()) FailShort(n, what);
    }

    template <class T>
    T Le(std::string_view what) {
        static_assert(std::is_integral_v<T>, "Le reads integers");
        Need(sizeof(T), what);
        std::make_unsigned_t<T> u = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            u |= static_cast<std::make_unsigned_t<T>>(static_cast<std::uint8_t>(bytes_[pos_ + i])) << (8 * i);
        pos_ += sizeof(T);
        return static_cast<T>(u);
    }
    std::uint8_t U8(std::string_view what) { return Le<std::uint8_t>(what); }
    // IEEE 754 single precision, from its little-endian bits.
    float F32(std::string_view what);

    // A varint of at most `bits` bits (1 to 64), or nothing when its bytes run on past them: the last
    // byte that may come carries only the top bits and no continuation bit.
    std::optional<std::uint64_t> Varint(std::string_view what, int bits);
    // A varint of at most 64 bits; fails with "WHAT is not a number of at most 64 bits" otherwise.
    std::uint64_t Varint(std::string_view what);

    std::string_view Take(std::uint64_t n, std::string_view what) {
        Need(n, what);
        const std::string_view taken = bytes_.substr(pos_, static_cast<std::size_t>(n));
        pos_ += static_cast<std::size_t>(n);
        return taken;
    }
    void Skip(std::uint64_t n, std::string_view what) { Take(n, what); }
    std::uint8_t Peek(std::string_view what) const {
        Need(1, what);
        return static_cast<std::uint8_t>(bytes_[pos_]);
    }

    // Reports bytes that are not what they should be: throws ContentError(Describe(what)).
    [[noreturn]] void Fail(const std::string& what) const;

  protected:
    // The message of a failure: `what` with the codec's context in front. The default: `what`.
    virtual std::string Describe(const std::string& what) const { return what; }
    // What a read of `n` bytes says when fewer are left. The default: "the data ends inside WHAT (N
    // bytes needed, M left)".
    virtual std::string ShortMessage(std::uint64_t n, std::string_view what) const;

  private:
    [[noreturn]] void FailShort(std::uint64_t n, std::string_view what) const;

    std::string_view bytes_;
    std::size_t pos_ = 0;
};

}  // namespace engine
