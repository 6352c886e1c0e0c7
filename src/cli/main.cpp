#include <cstdio>
#include <iostream>

#include "cli/cli.h"
#include "core/failure_text.h"
#include "core/platform.h"
#include "run/consolidation.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments = quillmere::platform::utf8_arguments(argc, argv);
    if (!arguments.empty()) arguments.erase(arguments.begin());
    quillmere::platform::write_utf8_to_console();
    try {
        return quillmere::run_cli(arguments, std::cout, std::cerr, quillmere::default_output_dir(),
                                  quillmere::page_reader_program());
    } catch (const std::exception& failure) {
        std::cerr << "An error occurred: " << quillmere::failure_text(failure) << '\n';
        return quillmere::kCliFailed;
    }
}
