#include "cli/cli.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <optional>
#include <variant>

#include "core/failure_text.h"
#include "core/number_text.h"
#include "core/pdf_pages.h"
#include "core/platform.h"
#include "run/consolidation.h"

namespace quillmere {
namespace {

constexpr std::string_view kUsage =
    "Usage: quillmere-cli [--output-dir DIR] [--pdf-time-limit SECONDS] FILE...\n"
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
    "  --pdf-time-limit SECONDS\n"
    "                      stop reading a PDF that takes longer (default 60;\n"
    "                      0 for no limit)\n"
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
    std::optional<std::chrono::milliseconds> pdf_time_limit;
    std::vector<std::string> files;
};

// Seconds, whole or with up to three decimals, as milliseconds.
std::optional<std::chrono::milliseconds> read_time_limit(const std::string& text) {
    const auto seconds = read_decimal(text);
    if (!seconds || *seconds < 0 || *seconds > 1e9 || text.find_first_of("eE") != std::string::npos)
        return std::nullopt;
    return std::chrono::milliseconds(static_cast<long long>(std::llround(*seconds * 1000)));
}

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
        } else if (const auto limit = value_of("--pdf-time-limit")) {
            request.pdf_time_limit = read_time_limit(*limit);
            if (!request.pdf_time_limit)
                return std::string("--pdf-time-limit needs a number of seconds (0 for no limit)");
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

void dump_text(const std::string& path, const PdfReading& reading, std::ostream& out) {
    read_pdf_pages(path, reading, [&](std::vector<std::string>& lines) {
        for (const std::string& line : lines) out << line << '\n';
    });
}

std::string describe(const FileContribution& file) {
    if (file.kind == StatementKind::unsupported) return "skipped (not a .pdf or .csv file)";
    if (file.row_count == 0) return "no rows";
    return std::to_string(file.row_count) + (file.row_count == 1 ? " row" : " rows");
}

}  // namespace

int run_cli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
            const std::filesystem::path& default_output_dir,
            const std::filesystem::path& pdf_worker_program) {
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
        PdfReading pdf_reading;
        pdf_reading.worker_program = pdf_worker_program;
        if (request.pdf_time_limit) pdf_reading.time_limit = *request.pdf_time_limit;
        if (request.dump_text_file) {
            dump_text(*request.dump_text_file, pdf_reading, out);
            return kCliWritten;
        }
        const std::filesystem::path output_dir =
            request.output_dir ? platform::path_from_utf8(*request.output_dir) : default_output_dir;
        const ConsolidationOutcome outcome = consolidate(request.files, output_dir, pdf_reading);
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
