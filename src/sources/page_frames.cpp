/*
 * Builds the frames a page reader writes, appending to a string that send_frame then writes out
 * whole, and prepares the streams they travel on.
 */
#include "sources/page_frames.h"

#include <cstring>
#include <stdexcept>

#include "core/platform.h"

namespace quillmere {

void put_number(std::string& out, std::uint32_t number) {
    char bytes[sizeof number];
    std::memcpy(bytes, &number, sizeof number);
    out.append(bytes, sizeof number);
}

void put_text(std::string& out, std::string_view text) {
    put_number(out, static_cast<std::uint32_t>(text.size()));
    out += text;
}

// Page 3 with the single line "ab" takes 15 bytes: 1 for the kind, 4 each for page, count and
// length, 2 of text.
void put_page(std::string& out, std::uint32_t page, const std::vector<std::string>& lines) {
    out += kPage;
    put_number(out, page);
    put_number(out, static_cast<std::uint32_t>(lines.size()));
    for (const std::string& line : lines) put_text(out, line);
}

// Flushed so that the frame does not wait in the stream's buffer; `frame` is emptied on failure
// too.
bool send_frame(std::string& frame, std::FILE* out) {
    const bool written = std::fwrite(frame.data(), 1, frame.size(), out) == frame.size() && std::fflush(out) == 0;
    frame.clear();
    return written;
}

std::optional<std::string> open_reader_streams(std::FILE* out, std::FILE* in, bool with_password) {
    platform::use_binary_mode(out);
    platform::use_binary_mode(in);
    if (!with_password) return std::nullopt;
    std::string line;
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) line += static_cast<char>(c);
    return line;
}

}  // namespace quillmere
