#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// What a page reader writes, frame after frame: 'N' and the page count
// first, then 'P', a page's number, its line count and its lines, each line
// as its length and bytes; 'E' and a message when it cannot go on; 'D' when
// done. Numbers are 32-bit, in the byte order of the machine both run on.
// A locked file that the password does not open says 'L' in place of 'E'.
// 'R' and a page's number: that page is being read from its picture. A
// picture reader writes one 'P' frame, or 'E' or 'L'.
enum Frame : char { kPageCount = 'N', kPage = 'P', kPicture = 'R', kError = 'E', kLocked = 'L', kDone = 'D' };

void put_number(std::string& out, std::uint32_t number);
void put_text(std::string& out, std::string_view text);
// A page's frame: its number, its line count and its lines.
void put_page(std::string& out, std::uint32_t page, const std::vector<std::string>& lines);
// Writes `frame` to `out` and empties it; false when it could not.
bool send_frame(std::string& frame, std::FILE* out);
// A reader's streams made bytes (on Windows a text-mode stream would add CR
// to its frames), and the password read from `in`, one line, when one
// follows there.
std::optional<std::string> open_reader_streams(std::FILE* out, std::FILE* in, bool with_password);

// Reads frames from the bytes a reader wrote so far.
class FrameReader {
public:
    void add(const char* bytes, std::size_t count) { pending_.append(bytes, count); }

    // The next complete frame's kind, or 0 when it has not all arrived.
    char next() {
        at_ = 0;
        if (pending_.empty()) return 0;
        const char kind = pending_[0];
        at_ = 1;
        bool complete = false;
        switch (kind) {
            case kPageCount:
                complete = number(count_);
                break;
            case kPicture:
                complete = number(page_);
                break;
            case kError:
            case kLocked:
                complete = text(message_);
                break;
            case kDone:
                complete = true;
                break;
            case kPage: {
                std::uint32_t lines = 0;
                complete = number(page_) && number(lines);
                lines_.clear();
                for (std::uint32_t i = 0; complete && i < lines; ++i) {
                    lines_.emplace_back();
                    complete = text(lines_.back());
                }
                break;
            }
            default:
                throw std::runtime_error("the PDF reader wrote what it should not");
        }
        if (!complete) return 0;
        pending_.erase(0, at_);
        return kind;
    }

    std::uint32_t count() const { return count_; }
    std::uint32_t page() const { return page_; }
    std::vector<std::string>& lines() { return lines_; }
    const std::string& message() const { return message_; }

private:
    bool number(std::uint32_t& value) {
        if (pending_.size() - at_ < sizeof value) return false;
        std::memcpy(&value, pending_.data() + at_, sizeof value);
        at_ += sizeof value;
        return true;
    }
    bool text(std::string& value) {
        std::uint32_t length = 0;
        if (!number(length) || pending_.size() - at_ < length) return false;
        value.assign(pending_, at_, length);
        at_ += length;
        return true;
    }

    std::string pending_;
    std::size_t at_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t page_ = 0;
    std::vector<std::string> lines_;
    std::string message_;
};


}  // namespace quillmere
