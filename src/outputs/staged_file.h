#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/platform.h"
#include "outputs/staged_name.h"

namespace quillmere {

// A file written through a buffer under a temporary name in `folder`, that
// gets its final name only in claim(), once complete and on the disk; one
// dropped before that is removed. Failures throw std::runtime_error naming
// the file.
class StagedFile {
public:
    // `name_hint` is its final name as far as it is known, for the
    // temporary name and for messages.
    StagedFile(std::filesystem::path folder, std::string name_hint);
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // The text to write; written out when it grows large.
    std::string& text() { return buffer_; }
    void flush_if_large();
    // Writes the rest and makes sure it reached the disk.
    void complete();
    // `stem` + `extension`, or, when that is taken, the first free numbered
    // name (stem_2, stem_3, ...): no file is ever replaced. After complete().
    std::filesystem::path claim(std::string_view stem, std::string_view extension) {
        return name_.claim(stem, extension);
    }

private:
    void write_buffer();

    StagedName name_;
    // Closed before the name's file is removed: declared after it.
    std::unique_ptr<platform::NewFile> file_;
    std::string buffer_;
};

}  // namespace quillmere
