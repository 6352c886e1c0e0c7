#include "cli/cli.h"

#include <exception>
#include <optional>
#include <variant>

#include "core/failure_text.h"
#include "core/pdf_text.h"
#include "core/platform.h"
#include "run/consolidation.h"

namespace quillmere {
namespace {

constexpr std::string_view kUsage =
    "Usage: quillmere-cli [--output-dir DIR] FILE...\n"
    "       quillmere-cli --dump-text FILE.pdf\n"
    "       quillmere-cli --help\n"
    "\n"
    "Reads DBS PDF statements (.pdf) and OCBC CSV exports (.csv), in the order given,\n"
    "and writes all their transactions into one file\n"
    "consolidated_statement_YYYYMMDD_HHMMSS.csv, then prints its path.\n"
    "Files with other extensions are skipped.\n"
    "\n"
    "  --output-dir DIR    write into DIR (created if needed) instead of the\n"
    "                      folder \"Output\" beside the program\n"
    "  --dump-text FILE    print the text lines of a PDF statement as the DBS\n"
    "                      reader sees them, page after page\n"
    "  --help              show this text\n"
    "\n"
    "Exit status: 0 file written, 1 error (nothing written), 2 usage error,\n"
    "3 no transactions found (nothing written).\n";

struct CliRequest {
    bool help = false;
    std::optional<std::string> dump_text_file;
    std::optional<std::string> output_dir;
    std::vector<std::string> files;
};

// Gives the request, or the reason the arguments are not usable.
std::variant<CliRequest, std::string> read_arguments(const std::vector<std::string>& arguments) {
    CliRequest request;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto value_of = [&](std::string_view option) -> std::optional<std::string> {
            const std::string with_equals = std::string(option) + "=";
            if (argument.starts_with(with_equals)) return argument.substr(with_equals.size());
            if (argument != option) return std::nullopt;
            if (i + 1 == arguments.size()) return std::string();
            return arguments[++i];
        };
        if (options_ended || !argument.starts_with("-") || argument == "-") {
            request.files.push_back(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument == "--help" || argument == "-h") {
            request.help = true;
        } else if (const auto dir = value_of("--output-dir")) {
            if (dir->empty()) return std::string("--output-dir needs a folder");
            request.output_dir = *dir;
        } else if (const auto file = value_of("--dump-text")) {
            if (file->empty()) return std::string("--dump-text needs a PDF file");
            request.dump_text_file = *file;
        } else {
            return "unknown option " + argument;
        }
    }
    if (request.help) return request;
    if (request.dump_text_file) {
        if (!request.files.empty() || request.output_dir)
            return std::string("--dump-text takes one PDF file and nothing else");
        return request;
    }
    if (request.files.empty()) return std::string("no statement files given");
    return request;
}

void dump_text(const std::string& path, std::ostream& out) {
    const PdfTextLines document(path);
    for (int page = 0; page < document.page_count(); ++page)
        for (const std::string& line : document.page_lines(page)) out << line << '\n';
}

std::string describe(const FileContribution& file) {
    if (file.kind == StatementKind::unsupported) return "skipped (not a .pdf or .csv file)";
    if (file.row_count == 0) return "no rows";
    return std::to_string(file.row_count) + (file.row_count == 1 ? " row" : " rows");
}

}  // namespace

int run_cli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
            const std::filesystem::path& default_output_dir) {
    const auto read = read_arguments(arguments);
    if (const auto* problem = std::get_if<std::string>(&read)) {
        err << "quillmere-cli: " << *problem << "\n\n" << kUsage;
        return kCliUsageError;
    }
    const CliRequest& request = std::get<CliRequest>(read);
    if (request.help) {
        out << kUsage;
        return kCliWritten;
    }
    try {
        if (request.dump_text_file) {
            dump_text(*request.dump_text_file, out);
            return kCliWritten;
        }
        const std::filesystem::path output_dir =
            request.output_dir ? platform::path_from_utf8(*request.output_dir) : default_output_dir;
        const ConsolidationOutcome outcome = consolidate(request.files, output_dir);
        if (!outcome.written_file) {
            err << "No transactions found in the provided files.\n";
            return kCliNoTransactions;
        }
        for (const FileContribution& file : outcome.files)
            err << file.path << ": " << describe(file) << '\n';
        out << platform::utf8_from_path(*outcome.written_file) << '\n';
        return kCliWritten;
    } catch (const std::exception& failure) {
        err << "An error occurred: " << failure_text(failure) << '\n';
        return kCliFailed;
    }
}

}  // namespace quillmere
