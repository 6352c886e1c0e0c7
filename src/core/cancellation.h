#pragma once

#include <stdexcept>
#include <stop_token>

namespace quillmere {

// A run stopped because the person asked it to; what it had not finished is
// thrown away, and nothing is written.
class RunCancelled : public std::runtime_error {
public:
    RunCancelled() : std::runtime_error("the run was cancelled") {}
};

inline void throw_if_cancelled(const std::stop_token& stop) {
    if (stop.stop_requested()) throw RunCancelled();
}

}  // namespace quillmere
