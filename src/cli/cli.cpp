#include "cli/cli.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>

#include <CLI/CLI.hpp>

#include "core/failure_text.h"
#include "core/number_text.h"
#include "core/output_file.h"
#include "core/platform.h"
#include "core/text.h"
#include "core/wildcards.h"
#include "formats/format_explanation.h"
#include "formats/statement_formats.h"
#include "outputs/redacted_copy.h"
#include "report/report_json.h"
#include "run/consolidation.h"
#include "sources/pdf_pages.h"

namespace quillmere {
namespace {

constexpr std::string_view kDescription =
    "Reads the PDF statements (.pdf) of DBS/POSB, OCBC, UOB and Standard Chartered\n"
    "accounts and DBS, OCBC, UOB, Citibank, HSBC and Trust cards, the CSV exports\n"
    "(.csv) of DBS/POSB and OCBC, the exports of UOB (.xls), HSBC and Citibank (.csv),\n"
    "in the order given, and writes all their transactions into one file\n"
    "consolidated_statement_YYYYMMDD_HHMMSS.csv, then prints its path.\n"
    "--format adds files for accounting programs under the same name, one path a line.\n"
    "Each PDF file is read as the statement its first page shows, each CSV file or\n"
    "Excel workbook (.xls, .xlsx) as the export its first records show (--explain\n"
    "tells which). Files with other extensions are skipped.\n"
    "Exports no built-in form reads are read by layout files (--layout, and each\n"
    "*.toml in ~/.config/quillmere/layouts, on Windows %APPDATA%\\Quillmere\\layouts).\n"
    "Each file's outcome and the checks of its balances go to standard error.\n"
    "\n"
    "Exit status: 0 file written, 1 error (nothing written), 2 usage error,\n"
    "3 no transactions found (nothing written), 4 --strict and problems found\n"
    "(nothing written). With --keep-going a file that fails is skipped: the\n"
    "others are written with status 0, or 4 with --strict.";

// What the command line asks for.
struct CliRequest {
    std::vector<std::string> files;
    std::string output_dir;
    std::optional<std::string> pdf_time_limit;
    std::string report_file;
    std::string dump_text_file;
    std::string explain_file;
    std::vector<std::string> redact;  // the file and the name of its copy
    std::vector<std::string> layouts;
    std::string rules_file;
    std::string formats = "consolidated";
    bool quiet = false;
    bool strict = false;
    bool skip_overlaps = false;
    bool keep_going = false;
    bool no_transfers = false;
    bool password_stdin = false;
    bool categories = false;
};

// Seconds, whole or with up to three decimals, as milliseconds. A limit
// that rounds to no milliseconds would read as no limit at all, so it is
// no limit only when it is 0.
std::optional<std::chrono::milliseconds> read_time_limit(const std::string& text) {
    const auto seconds = read_decimal(text);
    if (!seconds || *seconds < 0 || *seconds > 1e9 || text.find_first_of("eE") != std::string::npos)
        return std::nullopt;
    const auto limit = std::chrono::milliseconds(static_cast<long long>(std::llround(*seconds * 1000)));
    if (limit.count() == 0 && *seconds != 0) return std::nullopt;
    return limit;
}

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void define_options(CLI::App& app, CliRequest& request) {
    app.add_option("--output-dir", request.output_dir,
                   "write into DIR (created if needed) instead of the folder \"Output\" beside "
                   "the program")
        ->type_name("DIR");
    app.add_option("--pdf-time-limit", request.pdf_time_limit,
                   "stop reading a PDF that takes longer (default 60; 0 for no limit)")
        ->type_name("SECONDS");
    app.add_option("--report", request.report_file,
                   "write the run's report as JSON, also when no file is written")
        ->type_name("FILE.json");
    app.add_option("--format", request.formats,
                   "what to write, a comma list of consolidated (the CSV file), xlsx (the same "
                   "table as an Excel workbook), ofx, qif, ynab (a CSV file per account), hledger "
                   "and beancount; each file gets the same stamped name (default consolidated)")
        ->type_name("FORMATS");
    app.add_flag("--quiet", request.quiet, "print no summary on standard error");
    app.add_flag("--strict", request.strict,
                 "a failed check, a transaction line that did not read or a failed file makes "
                 "the run an error (exit status 4, nothing written)");
    app.add_flag("--skip-overlaps", request.skip_overlaps,
                 "leave out rows that an earlier file of the run holds as well (overlapping "
                 "statements)");
    app.add_flag("--no-transfers", request.no_transfers,
                 "do not pair withdrawals and deposits that are money moved between your own "
                 "accounts and cards (transfers, card bills paid); without it the report lists the "
                 "pairs and --categories, the journals, QIF and YNAB treat them as transfers");
    app.add_flag("--keep-going", request.keep_going,
                 "a file that cannot be read (not a PDF, damaged, unreadable) is skipped and the "
                 "others are read; without it the run ends at that file");
    app.add_flag("--password-stdin", request.password_stdin,
                  "read a password from the first line of standard input and use it for every "
                  "locked PDF of the run");
    app.add_option("--dump-text", request.dump_text_file,
                   "print the text lines of a PDF statement as the statement readers see them")
        ->type_name("FILE.pdf");
    app.add_option("--explain", request.explain_file,
                   "print which forms of statement or export were tried on a file, why each "
                   "took it or not, and which one reads it")
        ->type_name("FILE");
    app.add_option("--layout", request.layouts,
                   "read files that no built-in form takes as this layout file says (TOML; one file "
                   "each time, given again for another); the layouts in the layouts folder are asked as well")
        ->type_name("FILE.toml")
        ->allow_extra_args(false);  // "--layout bank.toml statement.csv": the statement is no layout
    app.add_flag("--categories", request.categories,
                 "give each row a category by the rules file: a Category column in the consolidated "
                 "file, categories in the QIF file and the journals, and rows per category in the report");
    app.add_option("--rules", request.rules_file,
                   "the rules file for --categories, which it implies (by default rules.toml in the settings folder, "
                   "~/.config/quillmere, on Windows %APPDATA%\\Quillmere, made from the starter set the "
                   "first time)")
        ->type_name("FILE");
    app.add_option("--redact", request.redact,
                   "write a copy of a statement that fails, to share: its layout, dates and amounts "
                   "without names, descriptions, references or account numbers (a PDF gives the "
                   "text its readers see, with each word's place)")
        ->type_name("FILE OUT")
        ->type_size(2)
        ->expected(1);
    app.add_option("FILE", request.files, "statement files")->type_name("FILE...");
    app.set_version_flag("--version", "quillmere-cli " QUILLMERE_VERSION);
}

// Whether two paths name one file, as far as the file system can tell now.
bool same_file(const std::string& a, const std::string& b) {
    const std::filesystem::path first = platform::path_from_utf8(a);
    const std::filesystem::path second = platform::path_from_utf8(b);
    std::error_code failure;
    if (std::filesystem::equivalent(first, second, failure)) return true;
    const auto normal = [&](const std::filesystem::path& path) {
        return std::filesystem::weakly_canonical(std::filesystem::absolute(path, failure), failure);
    };
    return normal(first) == normal(second);
}

// The rules a run categorises its rows by: the file named, else the
// person's own, made from the starter set the first time; the starter set
// itself when there is no settings folder to keep them in.
std::shared_ptr<const CategoryRules> read_category_rules(const std::string& named) {
    if (!named.empty()) return std::make_shared<const CategoryRules>(CategoryRules::from_file(platform::path_from_utf8(named)));
    const std::filesystem::path settings = platform::settings_directory();
    if (settings.empty())
        return std::make_shared<const CategoryRules>(CategoryRules::from_text(starter_rules_text(), "rules.toml"));
    return std::make_shared<const CategoryRules>(CategoryRules::from_file(personal_rules_file(settings)));
}

// The layouts of the person's layouts folder and those given with
// --layout. One given that cannot be used ends the run; one in the folder
// is left out with a note.
std::shared_ptr<const LayoutForms> read_layouts(const std::vector<std::string>& given, std::ostream& err) {
    std::vector<std::string> folder_problems;
    std::vector<MappedLayout> layouts = LayoutForms::read_layouts(layouts_directory(), {}, folder_problems);
    for (const std::string& problem : folder_problems) err << "Note: a layout is not used: " << problem << '\n';
    std::vector<std::filesystem::path> files;
    for (const std::string& file : given) files.push_back(platform::path_from_utf8(file));
    std::vector<std::string> problems;
    std::vector<MappedLayout> named = LayoutForms::read_layouts({}, files, problems);
    if (!problems.empty()) throw std::runtime_error(problems.front());
    for (MappedLayout& layout : named) {
        const bool taken = std::any_of(layouts.begin(), layouts.end(), [&layout](const MappedLayout& known) {
            return known.name == layout.name;
        });
        if (taken) throw std::runtime_error(std::string(base_name(layout.file)) + ": a layout in the layouts folder is named \"" +
                                            layout.name + "\" already");
        layouts.push_back(std::move(layout));
    }
    return std::make_shared<const LayoutForms>(std::move(layouts));
}

void check_request(const CliRequest& request) {
    if (request.pdf_time_limit && !read_time_limit(*request.pdf_time_limit))
        throw UsageError("--pdf-time-limit needs a number of seconds, at least 0.001 (0 for no limit)");
    if (!request.explain_file.empty()) {
        if (!request.files.empty() || !request.output_dir.empty() || !request.report_file.empty() ||
            request.strict || request.skip_overlaps || request.keep_going || request.no_transfers || request.quiet ||
            request.password_stdin ||
            request.pdf_time_limit || !request.dump_text_file.empty() || !request.redact.empty() ||
            request.formats != "consolidated")
            throw UsageError("--explain takes one file and no other option but --layout");
        return;
    }
    if (!request.redact.empty()) {
        if (!request.files.empty() || !request.output_dir.empty() || !request.report_file.empty() ||
            request.strict || request.skip_overlaps || request.keep_going || request.no_transfers || request.quiet ||
            request.pdf_time_limit ||
            !request.dump_text_file.empty() || request.formats != "consolidated")
            throw UsageError("--redact takes a file and the name of its copy, and only --password-stdin besides");
        if (same_file(request.redact[0], request.redact[1]))
            throw UsageError("--redact " + request.redact[1] + " names the file to redact itself");
        return;
    }
    if (!request.dump_text_file.empty()) {
        if (!request.files.empty() || !request.output_dir.empty() || !request.report_file.empty() ||
            request.strict || request.skip_overlaps || request.keep_going || request.no_transfers || request.quiet ||
            request.formats != "consolidated")
            throw UsageError("--dump-text takes one PDF file, and only --pdf-time-limit and "
                             "--password-stdin besides");
        return;
    }
    if (request.files.empty()) throw UsageError("no statement files given");
    try {
        read_output_formats(request.formats);
    } catch (const std::invalid_argument& problem) {
        throw UsageError("--format: " + std::string(problem.what()));
    }
    if (!request.report_file.empty()) {
        const std::string name = ascii_lower(base_name(request.report_file));
        if (name.size() <= 5 || !name.ends_with(".json"))
            throw UsageError("--report needs the name of a .json file, not " + request.report_file);
        for (const std::string& file : request.files) {
            if (same_file(file, request.report_file))
                throw UsageError("--report " + request.report_file + " names one of the statement files");
        }
    }
}

std::string rows_text(std::size_t rows) {
    return std::to_string(rows) + (rows == 1 ? " row" : " rows");
}

// One line per file: what it gave, and whether its checks held.
void print_summary(const RunReport& report, std::ostream& err) {
    for (const FileReport& file : report.files) {
        err << file.path << ": ";
        if (file.outcome == FileOutcome::ok) err << file.format_title << ", ";
        switch (file.outcome) {
            case FileOutcome::skipped:
                err << "skipped (" << file.reason << ")\n";
                continue;
            case FileOutcome::no_rows:
                err << "no rows (" << file.reason << ")";
                break;
            case FileOutcome::failed:
                err << "failed (" << file.reason << ")";
                break;
            case FileOutcome::not_read:
                err << "not read\n";
                continue;
            case FileOutcome::ok: {
                std::string first_date, last_date;
                for (const SectionReport& section : file.sections) {
                    if (first_date.empty() || section.first_date < first_date) first_date = section.first_date;
                    if (section.last_date > last_date) last_date = section.last_date;
                }
                // A card statement's sections are its cards.
                const std::size_t sections = file.sections.size();
                const std::string_view section_name = is_card_file(file) ? " card" : " account";
                err << rows_text(file.rows) << ", " << sections << section_name << (sections == 1 ? ", " : "s, ")
                    << first_date << " to " << last_date;
                if (file.pending_rows != 0) err << ", " << file.pending_rows << " pending";
                if (!file.pages_read_from_pictures.empty()) err << ", read from pictures";
                break;
            }
        }
        if (!file.findings.empty()) {
            err << " \u26A0 " << file.findings.front().text;
            if (file.findings.size() > 1) err << " (and " << file.findings.size() - 1 << " more)";
        } else if (file.outcome == FileOutcome::ok) {
            err << " \u2713";
        }
        err << '\n';
    }
    for (const Overlap& overlap : report.overlaps) {
        err << report.files[overlap.later_file].path << ": " << rows_text(overlap.rows)
            << " also in " << report.files[overlap.earlier_file].path << " (" << overlap.first_date
            << " to " << overlap.last_date << ")";
        if (overlap.balance_offset_cents != 0)
            err << " but for balances " << cents_text(overlap.balance_offset_cents) << " apart (a card hold?)";
        err << (overlap.left_out ? ", left out" : "") << '\n';
    }
    if (!report.transfers.empty() || !report.possible_transfers.empty()) {
        std::size_t possible_rows = 0;
        for (const PossibleTransfer& possible : report.possible_transfers) possible_rows += possible.rows.size();
        err << report.transfers.size() << (report.transfers.size() == 1 ? " transfer" : " transfers")
            << " between your own accounts and cards matched";
        if (possible_rows != 0) err << "; " << rows_text(possible_rows) << " may be transfers (see the report)";
        err << '\n';
    }
}

// Written whole under a temporary name, then named: a report is never seen
// half-written, and a failed write leaves an earlier report as it was.
void write_report(const std::string& path, const RunReport& report, const ReportHeader& header) {
    const std::filesystem::path file = platform::path_from_utf8(path);
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    const std::filesystem::path temporary =
        temporary_path_for(folder, platform::utf8_from_path(file.filename()));
    const auto fail = [&](const std::string& reason) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw std::runtime_error("cannot write the report " + path + ": " + reason);
    };
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) fail("cannot create a file in its folder");
        out << report_json(report, header);
        out.flush();
        if (!out) fail("the disk may be full");
    }
    std::error_code failure;
    std::filesystem::rename(temporary, file, failure);
    if (failure) fail(failure.message());
}

}  // namespace

int run_cli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
            const std::filesystem::path& default_output_dir,
            const std::filesystem::path& pdf_worker_program, std::istream* in) {
    CLI::App app(std::string(kDescription), "quillmere-cli");
    // CLI11 would take "/name" for an option on Windows, where it is a path.
    app.allow_windows_style_options(false);
    CliRequest request;
    define_options(app, request);
    // "/?" asks a Windows program for its help; it can name no file.
    if (std::find(arguments.begin(), arguments.end(), "/?") != arguments.end()) {
        out << app.help();
        return kCliWritten;
    }
    try {
        std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
        app.parse(reversed);
        check_request(request);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return kCliWritten;
    } catch (const CLI::CallForVersion&) {
        out << app.version() << '\n';
        return kCliWritten;
    } catch (const CLI::ParseError& problem) {
        err << "quillmere-cli: " << problem.what() << "\n\n" << app.help();
        return kCliUsageError;
    } catch (const UsageError& problem) {
        err << "quillmere-cli: " << problem.what() << "\n\n" << app.help();
        return kCliUsageError;
    }

    ReportHeader header{"quillmere-cli", QUILLMERE_VERSION, utc_timestamp_now(), {}};
    RunSettings settings;
    settings.pdf_reading.worker_program = pdf_worker_program;
    if (request.password_stdin) {
        std::string password;
        std::getline(in != nullptr ? *in : std::cin, password);
        if (!password.empty() && password.back() == '\r') password.pop_back();
        settings.pdf_reading.password = std::move(password);
    }
    if (request.pdf_time_limit) settings.pdf_reading.time_limit = *read_time_limit(*request.pdf_time_limit);
    settings.strict = request.strict;
    settings.skip_overlaps = request.skip_overlaps;
    settings.match_transfers = !request.no_transfers;
    if (request.keep_going) settings.skip_failed = [](const std::string&, const std::string&) { return true; };
    settings.formats = read_output_formats(request.formats);
    header.options = {request.strict, request.skip_overlaps,
                      static_cast<double>(settings.pdf_reading.time_limit.count()) / 1000,
                      request.output_dir, request.password_stdin, {}, request.keep_going,
                      !request.no_transfers};
    for (OutputFormat format : settings.formats)
        header.options.formats.emplace_back(output_format_name(format));
    // A folder the person named is theirs to fix; the program's own one may
    // be out of reach in an installed program.
    if (request.output_dir.empty() && !fallback_output_dir().empty())
        settings.fallback_output_dir = fallback_output_dir();
    RunReport report;
    int status = kCliWritten;
    try {
        settings.layouts = read_layouts(request.layouts, err);
        if (request.categories || !request.rules_file.empty())
            settings.categories = read_category_rules(request.rules_file);
        if (!request.explain_file.empty()) {
            print_format_explanation(request.explain_file, settings.pdf_reading, out, settings.layouts->formats());
            return kCliWritten;
        }
        if (!request.redact.empty()) {
            out << platform::utf8_from_path(save_redacted_copy(request.redact[0],
                                                               platform::path_from_utf8(request.redact[1]),
                                                               settings.pdf_reading.password))
                << '\n';
            return kCliWritten;
        }
        if (!request.dump_text_file.empty()) {
            read_pdf_pages(request.dump_text_file, settings.pdf_reading, [&](std::vector<std::string>& lines) {
                for (const std::string& line : lines) out << line << '\n';
            });
            return kCliWritten;
        }
        // cmd and PowerShell hand "*.pdf" on as it is.
        if constexpr (!platform::kShellExpandsWildcards) request.files = expand_wildcards(request.files);
        const std::filesystem::path output_dir = request.output_dir.empty()
                                                     ? default_output_dir
                                                     : platform::path_from_utf8(request.output_dir);
        consolidate(request.files, output_dir, settings, report);
        if (!report.written.empty()) {
            for (const WrittenOutput& written : report.written)
                out << platform::utf8_from_path(written.path) << '\n';
            if (report.fallback_reason) {
                err << "Note: " << *report.fallback_reason
                    << (report.written.size() == 1 ? "; the file went to " : "; the files went to ")
                    << platform::utf8_from_path(report.written.front().path.parent_path()) << " instead.\n";
            }
        } else {
            err << kNoTransactionsFound << '\n';
            status = kCliNoTransactions;
        }
    } catch (const ProblemsFound& failure) {
        err << "An error occurred: " << failure.what() << '\n';
        status = kCliProblemsFound;
    } catch (const std::exception& failure) {
        err << "An error occurred: " << failure_text(failure) << '\n';
        status = kCliFailed;
    }
    if (!request.quiet) print_summary(report, err);
    if (!request.report_file.empty()) {
        try {
            write_report(request.report_file, report, header);
        } catch (const std::exception& failure) {
            err << "An error occurred: " << failure_text(failure) << '\n';
            if (status == kCliWritten) status = kCliFailed;
        }
    }
    return status;
}

}  // namespace quillmere
