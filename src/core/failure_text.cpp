/*
 * Sorts exceptions by type into those whose own text suits a person and those that need other
 * words.
 */
#include "core/failure_text.h"

#include <ios>
#include <new>
#include <stdexcept>

namespace quillmere {

// Stream failures are named although they derive from runtime_error, which would otherwise pass
// them as readable.
bool is_library_failure(const std::exception& failure) {
    return dynamic_cast<const std::bad_alloc*>(&failure) != nullptr ||
           dynamic_cast<const std::logic_error*>(&failure) != nullptr ||
           dynamic_cast<const std::ios_base::failure*>(&failure) != nullptr ||
           (dynamic_cast<const std::runtime_error*>(&failure) == nullptr);
}

std::string failure_text(const std::exception& failure) {
    // Specific types come first, since is_library_failure also matches them and would give only
    // the general text.
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) return "not enough memory";
    if (dynamic_cast<const std::length_error*>(&failure) != nullptr)
        return "too large to hold in memory";
    if (const auto* io = dynamic_cast<const std::ios_base::failure*>(&failure))
        return "input or output failed (" + io->code().message() + ")";
    if (is_library_failure(failure)) return "an unexpected internal error";
    return failure.what();
}

}  // namespace quillmere
