#include "core/output_file.h"

#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/platform.h"

namespace quillmere {
namespace {

constexpr std::string_view kTemporarySuffix = ".partial";
constexpr int kMostNumberedNames = 100000;

// NAME.<16 hex digits>.partial, as temporary_name_for() makes them.
bool is_temporary_name(std::string_view name, std::string_view stem_prefix) {
    constexpr std::size_t kHexDigits = 16;
    if (!name.starts_with(stem_prefix) || !name.ends_with(kTemporarySuffix)) return false;
    name.remove_suffix(kTemporarySuffix.size());
    if (name.size() < stem_prefix.size() + kHexDigits + 1) return false;
    const std::string_view random_part = name.substr(name.size() - kHexDigits);
    return name[name.size() - kHexDigits - 1] == '.' &&
           random_part.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

bool is_refused_access(std::error_code code) {
    return code == std::errc::permission_denied || code == std::errc::operation_not_permitted ||
           code == std::errc::read_only_file_system;
}

std::vector<std::filesystem::path> create_output_folder(const std::filesystem::path& folder) {
    std::error_code error;
    const auto fail = [&](const std::string& reason) {
        throw OutputFolderError(
            "cannot create the folder " + platform::utf8_from_path(folder) + ": " + reason, error);
    };
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path at = folder; !at.empty() && !std::filesystem::exists(at, error);
         at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.parent_path()) break;
    }
    std::filesystem::create_directories(folder, error);
    if (std::filesystem::is_directory(folder)) return missing;
    if (std::filesystem::exists(folder)) {
        error = std::make_error_code(std::errc::not_a_directory);
        fail("a file of that name is in the way");
    }
    fail(error.message());
    return {};
}

void remove_empty_folders(const std::vector<std::filesystem::path>& folders) {
    std::error_code ignored;
    for (const std::filesystem::path& folder : folders) std::filesystem::remove(folder, ignored);
}

std::string numbered_file_name(std::string_view stem, std::string_view extension, int taken) {
    std::string name(stem);
    if (taken > 1) {
        name += '_';
        name += std::to_string(taken);
    }
    name += extension;
    return name;
}

std::filesystem::path temporary_path_for(const std::filesystem::path& folder,
                                         std::string_view final_name) {
    std::random_device entropy;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x%08x", entropy(), entropy());
    return folder / platform::path_from_utf8(std::string(final_name) + suffix +
                                             std::string(kTemporarySuffix));
}

std::filesystem::path claim_free_name(const std::filesystem::path& temporary_path,
                                      const std::filesystem::path& folder,
                                      std::string_view stem, std::string_view extension) {
    for (int taken = 1; taken <= kMostNumberedNames; ++taken) {
        const std::filesystem::path final_path =
            folder / platform::path_from_utf8(numbered_file_name(stem, extension, taken));
        if (platform::rename_unless_taken(temporary_path, final_path)) return final_path;
    }
    throw std::runtime_error("every numbered name up to " + std::to_string(kMostNumberedNames) +
                             " is taken");
}

void remove_abandoned_temporary_files(const std::filesystem::path& folder,
                                      std::string_view name_prefix, std::chrono::seconds age) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& entry : entries) {
        const std::string name = platform::utf8_from_path(entry.path().filename());
        if (!is_temporary_name(name, name_prefix)) continue;
        if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
        const auto changed = entry.last_write_time(error);
        if (error || now - changed <= age) continue;
        std::filesystem::remove(entry.path(), error);
    }
}

}  // namespace quillmere
