#include "core/byte_source.h"

#include <algorithm>
#include <cstring>

namespace quillmere {

std::string read_up_to(ByteSource& source, std::size_t size) {
    std::string bytes(size, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const std::size_t got = source.read(bytes.data() + filled, bytes.size() - filled);
        if (got == 0) break;
        filled += got;
    }
    bytes.resize(filled);
    return bytes;
}

std::string read_all(ByteSource& source) {
    source.seek(0);
    std::string bytes(static_cast<std::size_t>(source.size_hint()), '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) bytes.resize(bytes.size() + 65536);  // the file grew
        const std::size_t count = source.read(bytes.data() + got, bytes.size() - got);
        if (count == 0) break;
        got += count;
    }
    bytes.resize(got);
    return bytes;
}

std::size_t TextByteSource::read(char* into, std::size_t size) {
    if (position_ >= text_.size()) return 0;
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(size, text_.size() - position_));
    std::memcpy(into, text_.data() + position_, count);
    position_ += count;
    return count;
}

}  // namespace quillmere
