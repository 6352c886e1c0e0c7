#include "outputs/staged_name.h"

#include <stdexcept>
#include <system_error>

#include "core/output_file.h"
#include "core/platform.h"

namespace quillmere {

StagedName::StagedName(std::filesystem::path folder, std::string name_hint)
    : folder_(std::move(folder)),
      name_hint_(std::move(name_hint)),
      temporary_path_(temporary_path_for(folder_, name_hint_)) {}

StagedName::~StagedName() {
    if (claimed_ || temporary_path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(temporary_path_, ignored);
}

void StagedName::fail(const std::string& reason) const {
    throw std::runtime_error("cannot write " + platform::utf8_from_path(folder_ / name_hint_) + ": " + reason);
}

std::filesystem::path StagedName::claim(std::string_view stem, std::string_view extension) {
    try {
        const std::filesystem::path path = claim_free_name(temporary_path_, folder_, stem, extension);
        claimed_ = true;
        return path;
    } catch (const std::system_error& failure) {
        fail(failure.code().message());
    } catch (const std::runtime_error& failure) {
        fail(failure.what());
    }
}

}  // namespace quillmere
