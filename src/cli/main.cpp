#include <cstdio>
#include <iostream>

#include "cli/cli.h"
#include "core/failure_text.h"
#include "core/platform.h"
#include "run/consolidation.h"

namespace {

// An installed program's folder is no place for a person's files: hidden
// from them, and left behind by the uninstaller. A program unpacked from
// the zip writes beside itself, as it always has.
std::filesystem::path output_dir_for_this_program() {
    const std::filesystem::path documents = quillmere::fallback_output_dir();
    if (quillmere::platform::installed_by_installer() && !documents.empty()) return documents;
    return quillmere::default_output_dir();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments = quillmere::platform::utf8_arguments(argc, argv);
    if (!arguments.empty()) arguments.erase(arguments.begin());
    quillmere::platform::write_utf8_to_console();
    try {
        return quillmere::run_cli(arguments, std::cout, std::cerr, output_dir_for_this_program(),
                                  quillmere::page_reader_program());
    } catch (const std::exception& failure) {
        std::cerr << "An error occurred: " << quillmere::failure_text(failure) << '\n';
        return quillmere::kCliFailed;
    }
}
