#pragma once

#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

// UTF-8 and Windows' UTF-16, for the Windows platform files.
namespace quillmere::platform {

std::wstring wide_from_utf8(std::string_view utf8);
std::string utf8_from_wide(std::wstring_view wide);

// The UTF-8 a stream is given, handed to `write` as UTF-16 (a console's
// WriteConsoleW): each time the stream is flushed or a line ends, up to the
// last whole character, so that no character is split between two writes.
class Utf16Buffer : public std::streambuf {
public:
    using Write = std::function<void(std::wstring_view)>;
    explicit Utf16Buffer(Write write) : write_(std::move(write)) {}

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;

private:
    void write_whole_characters();

    Write write_;
    std::string held_;
};

}  // namespace quillmere::platform
