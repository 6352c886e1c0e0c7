#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

// What the platform files share with the portable part: the failures and
// the new files of NewFile, made the way each system makes them.
namespace quillmere::platform {

[[noreturn]] void throw_system_error(int error);

// Opens a file that must not exist yet, for writing bytes unchanged.
std::FILE* open_new_binary_file(const std::filesystem::path& path);

// Opens a file that exists, for writing (and so for syncing).
std::FILE* open_existing_binary_file(const std::filesystem::path& path);

// Makes what was written to `file` reach the disk.
bool sync_to_disk(std::FILE* file);

// Asks the system to start writing what was written to `file` so far out to
// the disk, without waiting for it; nothing where the system has no way.
void start_writing_out(std::FILE* file);

// Cuts `file`, flushed, to its first `size` bytes; false with errno set on
// failure.
bool cut_file(std::FILE* file, std::uint64_t size);

}  // namespace quillmere::platform
