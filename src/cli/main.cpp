#include <iostream>

#include "cli/cli.h"
#include "run/consolidation.h"
#include "core/platform.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments = quillmere::platform::utf8_arguments(argc, argv);
    if (!arguments.empty()) arguments.erase(arguments.begin());
    try {
        return quillmere::run_cli(arguments, std::cout, std::cerr, quillmere::default_output_dir());
    } catch (const std::exception& failure) {
        std::cerr << "An error occurred: " << failure.what() << '\n';
        return quillmere::kCliFailed;
    }
}
