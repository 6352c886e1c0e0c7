// quillmere-cli end to end, as a person runs it, each run a process of its
// own: the OCBC export's throughput and peak memory against its size, the DBS
// statement against pdftotext -raw on the same file (paired runs), and the
// peak memory of a 2,000-page statement; all six account and CSV formats
// of the export against the consolidated file alone; the Excel workbook
// beside the consolidated file, its time and peak memory; and a UOB
// account export read as a workbook (.xlsx, and .xls short of the 65,536 rows
// that format holds) against the same rows as CSV.
//   cli_bench QUILLMERE_CLI [RUNS]
// With --compare, the same benchmarks of two builds of the program, run in
// turn (one of each, RUNS times), each figure the median of its runs, and the
// second build's against the first's:
//   cli_bench --compare BEFORE_CLI AFTER_CLI [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bank_export_builder.h"
#include "dbs_statement_builder.h"
#include "statement_pdf_builder.h"
#include "ocbc_export_builder.h"
#include "workbook_builder.h"

namespace {

namespace fs = std::filesystem;

struct Run {
    double seconds;
    double peak_bytes;
};

// Runs the program with its output thrown away. Its peak memory is that of
// the largest of it and the processes it started and waited for.
Run run(const std::vector<std::string>& command) {
    std::fflush(stdout);  // or the child would print it again
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr)
            _exit(126);
        std::vector<char*> argv;
        for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", command[0].c_str());
        std::exit(1);
    }
    return {seconds, static_cast<double>(usage.ru_maxrss) * 1024.0};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const fs::path& folder() {
    static const fs::path path = [] {
        const fs::path p = fs::temp_directory_path() / "quillmere-cli-bench";
        fs::create_directories(p);
        return p;
    }();
    return path;
}

// Made once and kept between runs of the benchmark.
fs::path ocbc_export() {
    const fs::path path = folder() / "ocbc_1m.csv";
    if (!fs::exists(path)) {
        std::ofstream out(path, std::ios::binary);
        quillmere::fixtures::write_ocbc_export(out, 1'000'000);
    }
    return path;
}

fs::path statement(int pages) {
    const fs::path path = folder() / ("dbs_" + std::to_string(pages) + "_pages.pdf");
    if (!fs::exists(path)) {
        quillmere::fixtures::dbs_statement_pdf(
            quillmere::fixtures::synthetic_accounts(pages * 20, {"SINGAPORE DOLLAR", "US DOLLAR"}),
            40)
            .save(path.string());
    }
    return path;
}

// A UOB account export of `rows` rows, newest first, 300 a day, as records.
std::vector<std::vector<std::string>> uob_records(int rows) {
    std::vector<std::vector<std::string>> records = {
        {"United Overseas Bank"},
        {"Account Number:", "123-456-789-0", "SGD"},
        {"Transaction Date", "Transaction Description", "Withdrawal", "Deposit", "Available Balance"}};
    const auto money = [](long long cents) {
        return std::to_string(cents / 100) + "." + std::to_string(100 + cents % 100).substr(1);
    };
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = 2023, month = 12, day = 31;
    long long balance = 100'000'000;
    for (int i = 0; i < rows; ++i) {
        if (i != 0 && i % 300 == 0 && --day == 0) {
            if (--month == 0) {
                month = 12;
                --year;
            }
            day = kDays[month - 1];
        }
        const long long cents = 100 + (i * 7919LL) % 50'000;
        const bool deposit = i % 5 == 0;
        records.push_back({std::to_string(day) + "/" + std::to_string(month) + "/" + std::to_string(year),
                           "NETS DEBIT SHOP " + std::to_string(i % 9973), deposit ? "0" : money(cents),
                           deposit ? money(cents) : "0", money(balance)});
        balance -= deposit ? cents : -cents;
    }
    return records;
}

std::string csv_of(const std::vector<std::vector<std::string>>& records) {
    std::string text;
    for (const auto& record : records) {
        for (std::size_t i = 0; i < record.size(); ++i) text += (i != 0 ? "," : "") + record[i];
        text += '\n';
    }
    return text;
}

fs::path written(const std::string& name, const std::string& bytes) {
    const fs::path path = folder() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

}  // namespace

// An export of a bank no form reads, 1,000,000 rows newest first with a
// balance column, and the layout file that reads it.
std::pair<fs::path, fs::path> mapped_export() {
    const fs::path csv = folder() / "mapped_1m.csv";
    const fs::path layout = folder() / "mapped.toml";
    if (!fs::exists(csv)) {
        std::ofstream out(csv, std::ios::binary);
        out << "Maybank Singapore\nAccount No:,04123456789\n\nPosting Date,Description,Reference,Debit,Credit,Balance\n";
        long long balance = 500'000'000;  // cents, after the newest row
        char line[200];
        for (int i = 0; i < 1'000'000; ++i) {
            const int day = 28 - (i / 40'000);  // newest first
            const long long cents = 1'000 + (i * 7919LL) % 90'000;
            const bool deposit = i % 5 == 0;
            const auto money = [](long long value) {
                return std::to_string(value / 100) + "." + (value % 100 < 10 ? "0" : "") + std::to_string(value % 100);
            };
            const std::string amount = money(cents);
            std::snprintf(line, sizeof line, "%02d Feb 2026,%s %d,REF%07d,%s,%s,%s\n", day,
                          deposit ? "TRANSFER FROM SAVINGS" : "NETS PURCHASE FAIRPRICE", i % 997, i,
                          deposit ? "" : amount.c_str(), deposit ? amount.c_str() : "", money(balance).c_str());
            out << line;
            balance += deposit ? -cents : cents;
        }
    }
    std::ofstream(layout, std::ios::binary) << "name = \"Maybank savings\"\nbank = \"Maybank\"\nkind = \"account\"\n"
                                                "account_label = \"Account No\"\n[columns]\ndate = \"Posting Date\"\n"
                                                "date_format = \"DD Mon YYYY\"\ndescription = [\"Description\", \"Reference\"]\n"
                                                "withdrawal = \"Debit\"\ndeposit = \"Credit\"\nbalance = \"Balance\"\n";
    return {csv, layout};
}

// A DBS/POSB account export and an OCBC card export of 1,000,000 rows each,
// made once and kept between runs.
fs::path bank_export(quillmere::fixtures::BankExportForm form, const std::string& name) {
    const fs::path path = folder() / name;
    if (!fs::exists(path)) {
        std::ofstream out(path, std::ios::binary);
        quillmere::fixtures::write_bank_export(out, form, 1'000'000);
    }
    return path;
}
fs::path dbs_account_export() {
    return bank_export(quillmere::fixtures::BankExportForm::dbs_account_2025, "dbs_account_1m.csv");
}
fs::path ocbc_card_export() { return bank_export(quillmere::fixtures::BankExportForm::ocbc_card, "ocbc_card_1m.csv"); }

// The UOB export of `rows` rows as CSV and as a workbook of `format`
// ("xlsx" or "xls"), the same records.
std::pair<fs::path, fs::path> uob_files(int rows, const std::string& format) {
    const std::string stem = "uob_" + std::to_string(rows);
    return {folder() / (stem + ".csv"), folder() / (stem + "." + format)};
}

// Every file the benchmarks read, made in a child process: a process starts
// with its parent's peak memory, which would count in every figure after.
void make_files() {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        ocbc_export();
        mapped_export();
        dbs_account_export();
        ocbc_card_export();
        for (const auto& [rows, format] : {std::pair{200'000, std::string("xlsx")}, std::pair{65'000, std::string("xls")}}) {
            const auto [as_csv, as_workbook] = uob_files(rows, format);
            if (fs::exists(as_csv) && fs::exists(as_workbook)) continue;
            const auto records = uob_records(rows);
            const std::vector<quillmere::fixtures::SheetOfCells> sheets = {
                quillmere::fixtures::sheet_of_records("Sheet1", records)};
            written(as_csv.filename().string(), csv_of(records));
            written(as_workbook.filename().string(), format == "xls" ? quillmere::fixtures::xls_workbook(sheets)
                                                                     : quillmere::fixtures::xlsx_workbook(sheets));
        }
        statement(500);
        statement(2000);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cli_bench: the benchmark's files could not be made\n");
        std::exit(1);
    }
}

// One figure of both builds: less is better, but for a throughput.
struct Compared {
    std::string name;
    std::string unit;  // "s", "MB", "MB/s", "x" (a ratio)
    double before;
    double after;
};

void print_comparison(const std::vector<Compared>& figures, int runs) {
    std::printf("\n| benchmark (median of %d paired runs) | before | after | after / before |\n"
                "| --- | ---: | ---: | ---: |\n",
                runs);
    int slower = 0;
    for (const Compared& figure : figures) {
        const double ratio = figure.after / figure.before;
        const bool worse = figure.unit == "MB/s" ? ratio < 1 / 1.05 : ratio > 1.05;
        slower += worse ? 1 : 0;
        const auto shown = [&](double value) {
            char text[64];
            if (figure.unit == "s")
                std::snprintf(text, sizeof text, "%.0f ms", value * 1e3);
            else if (figure.unit == "MB")
                std::snprintf(text, sizeof text, "%.0f MB", value / 1e6);
            else if (figure.unit == "MB/s")
                std::snprintf(text, sizeof text, "%.0f MB/s", value);
            else
                std::snprintf(text, sizeof text, "%.2f", value);
            return std::string(text);
        };
        std::printf("| %s | %s | %s | %.2f%s |\n", figure.name.c_str(), shown(figure.before).c_str(),
                    shown(figure.after).c_str(), ratio, worse ? " **more than 5 % worse**" : "");
    }
    std::printf("\n%d of %zu figures more than 5 %% worse after than before.\n", slower, figures.size());
}

// Runs `command_of(program)` for both programs in turn, `runs` times: the
// medians of its time and of its peak memory, before and after.
template <typename Command>
std::pair<Compared, Compared> paired(const std::string& name, const std::string& before, const std::string& after,
                                     int runs, Command&& command_of) {
    std::vector<double> seconds[2], peaks[2];
    for (int i = 0; i < runs; ++i) {
        for (int which = 0; which < 2; ++which) {
            const Run r = run(command_of(which == 0 ? before : after));
            seconds[which].push_back(r.seconds);
            peaks[which].push_back(r.peak_bytes);
        }
        fs::remove_all(folder() / "Output");
    }
    return {{name + ": time", "s", median(seconds[0]), median(seconds[1])},
            {name + ": peak RSS", "MB", median(peaks[0]), median(peaks[1])}};
}

int compare(const std::string& before, const std::string& after, int runs) {
    const std::string output = (folder() / "Output").string();
    std::vector<Compared> figures;
    const auto add = [&](const std::pair<Compared, Compared>& both) {
        figures.push_back(both.first);
        figures.push_back(both.second);
        return both;
    };
    const fs::path csv = ocbc_export();
    const double csv_bytes = static_cast<double>(fs::file_size(csv));
    const auto alone = add(paired("OCBC export, 1,000,000 rows", before, after, runs, [&](const std::string& cli) {
        return std::vector<std::string>{cli, "--output-dir", output, csv.string()};
    }));
    figures.push_back({"OCBC export, 1,000,000 rows: throughput", "MB/s", csv_bytes / 1e6 / alone.first.before,
                       csv_bytes / 1e6 / alone.first.after});
    figures.push_back({"OCBC export, 1,000,000 rows: peak RSS / file", "x", alone.second.before / csv_bytes,
                       alone.second.after / csv_bytes});
    const auto six = add(paired("OCBC export, all six formats", before, after, runs, [&](const std::string& cli) {
        return std::vector<std::string>{cli, "--output-dir", output, "--format",
                                        "consolidated,ofx,qif,ynab,hledger,beancount", csv.string()};
    }));
    figures.push_back({"all six formats / consolidated file alone", "x", six.first.before / alone.first.before,
                       six.first.after / alone.first.after});
    add(paired("OCBC export, consolidated file and Excel workbook", before, after, std::min(runs, 3), [&](const std::string& cli) {
        return std::vector<std::string>{cli, "--output-dir", output, "--format", "consolidated,xlsx", csv.string()};
    }));
    const auto [mapped, layout] = mapped_export();
    add(paired("1,000,000 rows through a layout file", before, after, runs, [&](const std::string& cli) {
        return std::vector<std::string>{cli, "--layout", layout.string(), "--output-dir", output, mapped.string()};
    }));
    // Each other export form's time per byte against the OCBC account export's.
    const auto per_byte = [&](const std::string& name, const fs::path& file) {
        const auto timed = add(paired(name, before, after, runs, [&](const std::string& cli) {
            return std::vector<std::string>{cli, "--output-dir", output, file.string()};
        }));
        const double bytes = static_cast<double>(fs::file_size(file));
        figures.push_back({name + ": time per byte / the OCBC export's", "x",
                           timed.first.before / bytes / (alone.first.before / csv_bytes),
                           timed.first.after / bytes / (alone.first.after / csv_bytes)});
    };
    per_byte("DBS account export, 1,000,000 rows", dbs_account_export());
    per_byte("OCBC card export, 1,000,000 rows", ocbc_card_export());
    // Workbooks against the same rows as CSV.
    for (const auto& [rows, format] : {std::pair{200'000, std::string("xlsx")}, std::pair{65'000, std::string("xls")}}) {
        const auto [as_csv, as_workbook] = uob_files(rows, format);
        const std::string name = "UOB account export, " + std::to_string(rows) + " rows";
        const auto csv_run = add(paired(name + ", CSV", before, after, runs, [&](const std::string& cli) {
            return std::vector<std::string>{cli, "--output-dir", output, as_csv.string()};
        }));
        const auto book_run = add(paired(name + ", ." + format, before, after, runs, [&](const std::string& cli) {
            return std::vector<std::string>{cli, "--output-dir", output, as_workbook.string()};
        }));
        figures.push_back({name + ", ." + format + " / CSV", "x", book_run.first.before / csv_run.first.before,
                           book_run.first.after / csv_run.first.after});
    }
    const fs::path pdf = statement(500);
    const auto dbs = add(paired("DBS statement, 500 pages", before, after, runs, [&](const std::string& cli) {
        return std::vector<std::string>{cli, "--output-dir", output, pdf.string()};
    }));
    std::vector<double> pdftotext;
    for (int i = 0; i < runs; ++i) pdftotext.push_back(run({"pdftotext", "-raw", pdf.string(), "/dev/null"}).seconds);
    figures.push_back({"DBS statement, 500 pages / pdftotext -raw", "x", dbs.first.before / median(pdftotext),
                       dbs.first.after / median(pdftotext)});
    const fs::path large = statement(2000);
    add(paired("DBS statement, 2,000 pages", before, after, std::min(runs, 3), [&](const std::string& cli) {
        return std::vector<std::string>{cli, "--output-dir", output, large.string()};
    }));
    print_comparison(figures, runs);
    return 0;
}

int main(int argc, char** argv) {
    make_files();
    if (argc >= 4 && std::string(argv[1]) == "--compare")
        return compare(argv[2], argv[3], argc > 4 ? std::max(1, std::atoi(argv[4])) : 5);
    if (argc < 2) {
        std::fprintf(stderr, "usage: cli_bench QUILLMERE_CLI [RUNS]\n       cli_bench --compare BEFORE_CLI AFTER_CLI [RUNS]\n");
        return 2;
    }
    const std::string cli = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const std::string output = (folder() / "Output").string();
    const auto consolidate = [&](const fs::path& input) {
        const Run result = run({cli, "--output-dir", output, input.string()});
        fs::remove_all(output);
        return result;
    };

    const fs::path csv = ocbc_export();
    const double csv_bytes = static_cast<double>(fs::file_size(csv));
    std::vector<double> seconds;
    double peak = 0;
    for (int i = 0; i < runs; ++i) {
        const Run r = consolidate(csv);
        seconds.push_back(r.seconds);
        peak = std::max(peak, r.peak_bytes);
    }
    std::printf("OCBC export, 1,000,000 rows (%.1f MB), end to end: %.0f MB/s (median of %d), "
                "peak RSS %.0f MB = %.2f x the file\n",
                csv_bytes / 1e6, csv_bytes / 1e6 / median(seconds), runs, peak / 1e6,
                peak / csv_bytes);

    // A million rows through a layout file, beside the OCBC export, in paired runs.
    {
        const auto [mapped, layout] = mapped_export();
        const double mapped_bytes = static_cast<double>(fs::file_size(mapped));
        std::vector<double> through_layout, ocbc;
        for (int i = 0; i < runs; ++i) {
            ocbc.push_back(consolidate(csv).seconds);
            through_layout.push_back(run({cli, "--layout", layout.string(), "--output-dir", output, mapped.string()}).seconds);
            fs::remove_all(output);
        }
        std::printf("An export read through a layout file, 1,000,000 rows (%.1f MB): %.0f MB/s (target 100 or more); "
                    "the OCBC export beside it %.0f MB/s (medians of %d paired runs)\n",
                    mapped_bytes / 1e6, mapped_bytes / 1e6 / median(through_layout), csv_bytes / 1e6 / median(ocbc), runs);
    }

    // Every format of the same run against the consolidated file alone,
    // in paired runs.
    std::vector<double> alone, all_formats, format_ratios;
    double all_formats_peak = 0;
    for (int i = 0; i < runs; ++i) {
        const double a = consolidate(csv).seconds;
        const Run b = run({cli, "--output-dir", output, "--format",
                           "consolidated,ofx,qif,ynab,hledger,beancount", csv.string()});
        fs::remove_all(output);
        alone.push_back(a);
        all_formats.push_back(b.seconds);
        format_ratios.push_back(b.seconds / a);
        all_formats_peak = std::max(all_formats_peak, b.peak_bytes);
    }
    std::printf("OCBC export, 1,000,000 rows, all six formats: %.0f ms against the consolidated file "
                "alone %.0f ms (medians of %d paired runs); median ratio %.2f (target 2.00 or less), "
                "peak RSS %.0f MB\n",
                median(all_formats) * 1e3, median(alone) * 1e3, runs, median(format_ratios),
                all_formats_peak / 1e6);

    // The run with categories from the starter set against the run without,
    // in paired runs.
    {
        std::vector<double> without, with, category_ratios;
        for (int i = 0; i < runs; ++i) {
            const double a = consolidate(csv).seconds;
            const double b = run({cli, "--rules", QUILLMERE_STARTER_RULES, "--output-dir", output, csv.string()}).seconds;
            fs::remove_all(output);
            without.push_back(a);
            with.push_back(b);
            category_ratios.push_back(b / a);
        }
        std::printf("OCBC export, 1,000,000 rows, with --categories (the starter rules): %.0f ms against %.0f ms "
                    "without (medians of %d paired runs); median ratio %.2f (target 1.20 or less)\n",
                    median(with) * 1e3, median(without) * 1e3, runs, median(category_ratios));
    }

    // The workbook is written as the rows come, in constant memory: its
    // peak should be the consolidated file's alone and a few megabytes.
    std::vector<double> workbook;
    double workbook_peak = 0;
    for (int i = 0; i < std::min(runs, 3); ++i) {
        const Run r = run({cli, "--output-dir", output, "--format", "consolidated,xlsx", csv.string()});
        fs::remove_all(output);
        workbook.push_back(r.seconds);
        workbook_peak = std::max(workbook_peak, r.peak_bytes);
    }
    std::printf("OCBC export, 1,000,000 rows, consolidated file and Excel workbook: %.0f ms (median of %d), "
                "peak RSS %.0f MB against %.0f MB for the consolidated file alone\n",
                median(workbook) * 1e3, std::min(runs, 3), workbook_peak / 1e6, peak / 1e6);

    // The same rows as CSV and as workbooks, in paired runs.
    for (const auto& [rows, format] : {std::pair{200'000, std::string("xlsx")}, std::pair{65'000, std::string("xls")}}) {
        const auto [as_csv, as_workbook] = uob_files(rows, format);
        std::vector<double> text_seconds, workbook_seconds, workbook_ratios;
        for (int i = 0; i < runs; ++i) {
            const double a = consolidate(as_csv).seconds;
            const double b = consolidate(as_workbook).seconds;
            text_seconds.push_back(a);
            workbook_seconds.push_back(b);
            workbook_ratios.push_back(b / a);
        }
        const double workbook_bytes = static_cast<double>(fs::file_size(as_workbook));
        std::printf("UOB account export, %d rows: .%s (%.1f MB) %.0f ms = %.0f MB/s, %.0f rows/s; as CSV "
                    "(%.1f MB) %.0f ms = %.0f MB/s (medians of %d paired runs); median ratio %.2f (target 2.00 "
                    "or less)\n",
                    rows, format.c_str(), workbook_bytes / 1e6, median(workbook_seconds) * 1e3,
                    workbook_bytes / 1e6 / median(workbook_seconds), rows / median(workbook_seconds),
                    static_cast<double>(fs::file_size(as_csv)) / 1e6, median(text_seconds) * 1e3,
                    static_cast<double>(fs::file_size(as_csv)) / 1e6 / median(text_seconds), runs,
                    median(workbook_ratios));
    }

    // A statement read end to end against pdftotext -raw on the same file, in pairs.
    const auto against_pdftotext = [&](const fs::path& statement_pdf, const char* name, const char* target) {
        std::vector<double> ours, theirs, ratios;
        for (int i = 0; i < runs; ++i) {
            const double a = consolidate(statement_pdf).seconds;
            const double b = run({"pdftotext", "-raw", statement_pdf.string(), "/dev/null"}).seconds;
            ours.push_back(a);
            theirs.push_back(b);
            ratios.push_back(a / b);
        }
        std::printf("%s, 500 pages: %.0f ms against pdftotext -raw %.0f ms (medians of %d paired runs); median "
                    "ratio %.2f%s\n",
                    name, median(ours) * 1e3, median(theirs) * 1e3, runs, median(ratios), target);
    };
    against_pdftotext(statement(500), "DBS statement", "");

    // The other banks' forms, 500 pages each, against pdftotext -raw on the same file.
    using quillmere::fixtures::PrintedForm;
    const std::pair<PrintedForm, const char*> other_forms[] = {
        {PrintedForm::uob_account, "UOB account"}, {PrintedForm::uob_card, "UOB card"},
        {PrintedForm::citibank_card, "Citibank card"}, {PrintedForm::scb_account, "Standard Chartered account"},
        {PrintedForm::hsbc_card, "HSBC card"}, {PrintedForm::trust_card, "Trust card"}};
    for (const auto& [form, name] : other_forms) {
        const fs::path form_pdf = folder() / (std::string(name) + " 500 pages.pdf");
        if (!fs::exists(form_pdf)) {
            // 40 lines a page, the form's own lines among them: about 500 pages.
            const quillmere::fixtures::PrintedStatementLayout layout{"01 Oct 2024", "31 Oct 2024", 40, true};
            quillmere::fixtures::pdf_of_pages(quillmere::fixtures::one_listing_statement(
                                                  form, quillmere::fixtures::synthetic_entries_of(form, 15'000, 10), layout))
                .save(form_pdf.string());
        }
        against_pdftotext(form_pdf, (std::string(name) + " statement").c_str(), " (target 1.20 or less)");
    }

    const Run large = consolidate(statement(2000));
    std::printf("DBS statement, 2,000 pages: %.0f ms, peak RSS %.0f MB (the largest of the "
                "program and its page readers)\n",
                large.seconds * 1e3, large.peak_bytes / 1e6);
    return 0;
}
