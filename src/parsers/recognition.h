#pragma once

#include <string>

namespace quillmere {

// Whether a form recognises a file by its first lines, and why, in words.
struct Recognition {
    bool recognised = false;
    std::string reason;
};

}  // namespace quillmere
