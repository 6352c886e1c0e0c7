#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere {

// Bytes read front to back, from any offset, as often as needed.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Continues reading at `offset` from the start.
    virtual void seek(std::uint64_t offset) = 0;
    // Reads up to `size` bytes; 0 only at the end. Throws std::system_error.
    virtual std::size_t read(char* into, std::size_t size) = 0;
    // How many bytes there are, as far as known when it was opened.
    virtual std::uint64_t size_hint() const = 0;
};

// Up to `size` bytes from where `source` stands, fewer only at its end.
std::string read_up_to(ByteSource& source, std::size_t size);

// Every byte from the start, also when there are more than size_hint() said.
std::string read_all(ByteSource& source);

// Bytes already in memory.
class TextByteSource : public ByteSource {
public:
    explicit TextByteSource(std::string_view text) : text_(text) {}
    void seek(std::uint64_t offset) override { position_ = offset; }
    std::size_t read(char* into, std::size_t size) override;
    std::uint64_t size_hint() const override { return text_.size(); }

private:
    std::string_view text_;
    std::uint64_t position_ = 0;
};

}  // namespace quillmere
