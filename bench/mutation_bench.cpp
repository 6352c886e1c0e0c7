// How well the run's checks catch damaged statements: a generated DBS
// statement is damaged on purpose, 150 times, in three ways (8 bytes flipped
// in a compressed content stream, one digit changed in a text string, one
// text operator blanked out), and each copy is run through quillmere-cli
// --strict. A copy is caught (the run fails), unchanged (same rows), or wrong
// without a word: exit 0 with other dates, amounts, balances or row count.
// Then whole pieces go missing from statements that print total lines: the
// first, a middle or the last page of 20 statements, and one transaction
// line of 50; and the same of 10 statements of each other PDF form (DBS/POSB
// and OCBC accounts, DBS and OCBC cards). Last, statements as scans: 10 of
// every PDF form drawn as pictures at 200 or 300 dpi, slanted by 0.5
// degrees, blurred and specked, read with --strict: each must read to the
// rows of its text or be caught; and how many pages a second are read from
// pictures on 2 cores.
//   mutation_bench QUILLMERE_CLI [--scans-only]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "dbs_statement_builder.h"
#include "picture_pdf.h"
#include "statement_pdf_builder.h"

namespace {

namespace fs = std::filesystem;

// Gives the whole file as raw bytes. Binary mode matters because positions found in the returned
// string are later used to damage the bytes in place, so nothing may be translated on the way. A
// file that can't be opened gives an empty string.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed at the
// end of the statement, before a run is started on the file. The folder must already exist, since
// opening a file doesn't create it.
void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Dates, amounts and balances of each row: the columns a damaged file must
// not change without a word.
std::vector<std::string> money_columns(const std::string& csv) {
    std::vector<std::string> rows;
    std::istringstream lines(csv);
    std::string line;
    // The header is dropped unseen, so a header alone gives no rows.
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        // Descriptions may hold commas inside quotes; the last five fields
        // never do, and the date is the third.
        std::vector<std::string> fields;
        std::string field;
        bool quoted = false;
        for (const char c : line) {
            // A doubled quote inside a quoted field flips the flag twice and leaves it as it was.
            // The quotes themselves stay in the field, which does no harm since both sides of a
            // comparison are split the same way.
            if (c == '"') quoted = !quoted;
            if (c == ',' && !quoted) {
                fields.push_back(field);
                field.clear();
            } else {
                field += c;
            }
        }
        // No comma follows the last field, so the loop above hasn't stored it yet.
        fields.push_back(field);
        // A line too short to pick columns from is kept whole, so it still counts in the number of
        // rows and still differs from a proper row.
        if (fields.size() < 8) {
            rows.push_back(line);
            continue;
        }
        // The amounts are counted from the end of the line. With 8 fields the row keeps fields 2,
        // 4, 5 and 6, counted from 0; the description and the last field are left out, so damage
        // there doesn't count as a change.
        const std::size_t n = fields.size();
        rows.push_back(fields[2] + "|" + fields[n - 4] + "|" + fields[n - 3] + "|" + fields[n - 2]);
    }
    return rows;
}

// The rows are filled in only when the status is 0. After a failed run they are empty, so look at
// the status before comparing them.
struct Result {
    int status;
    std::vector<std::string> rows;
};

// Runs the command line tool once on one PDF and waits for it. What stands in `before` goes in
// front of the command as it is, so it must end in a space, as the taskset prefix of the speed
// test does.
Result run(const std::string& cli, const fs::path& pdf, const fs::path& output, bool strict,
           const std::string& before = "") {
    // The folder must go first: the rows are read from the first entry found in it, which would
    // otherwise be the output of the run before.
    fs::remove_all(output);
    const std::string command = before + "'" + cli + "' --quiet " + (strict ? "--strict " : "") +
                                "--output-dir '" + output.string() + "' '" + pdf.string() +
                                "' >/dev/null 2>&1";
    const int status = WEXITSTATUS(std::system(command.c_str()));
    Result result{status, {}};
    // Only a run that exited with 0 is expected to have left a file. The first entry of the folder
    // is taken as that file, whatever its name.
    if (status == 0) result.rows = money_columns(read(fs::directory_iterator(output)->path()));
    return result;
}

// Where the data of each stream of a PDF lies.
std::vector<std::pair<std::size_t, std::size_t>> streams(const std::string& pdf) {
    // Each pair is the offset of the first data byte and the offset just past the data, where
    // "endstream" begins.
    std::vector<std::pair<std::size_t, std::size_t>> found;
    for (std::size_t at = pdf.find("stream"); at != std::string::npos; at = pdf.find("stream", at + 6)) {
        // The word "endstream" holds "stream" too and must not be taken for the start of another
        // one.
        if (at >= 3 && pdf.compare(at - 3, 3, "end") == 0) continue;
        // The data begins after the line break that follows the keyword, which may be CR LF or LF
        // alone.
        std::size_t start = at + 6;
        if (pdf[start] == '\r') ++start;
        if (pdf[start] == '\n') ++start;
        const std::size_t end = pdf.find("endstream", start);
        if (end == std::string::npos) break;
        // Streams of 16 bytes or fewer are passed over. The damage below draws from the length
        // less 8, which must stay above zero: 17 bytes leave 9 starting places, 0 to 8, and the
        // last of them touches bytes 8 to 15.
        if (end > start + 16) found.emplace_back(start, end);
        // The search goes on 6 characters further, which is already past the "stream" within this
        // "endstream".
        at = end;
    }
    return found;
}

// Statements as scans: each must read to the rows of its text or be caught.
bool read_scans(const std::string& cli, const fs::path& folder) {
    using namespace quillmere::fixtures;
    // The folders "plain" and "mutant" must be there already; main makes them before calling this.
    const fs::path plain = folder / "plain" / "statement.pdf";
    const fs::path mutant = folder / "mutant" / "statement.pdf";
    const fs::path output = folder / "Output";
    // Scans: every form drawn as pictures with a scanner's flaws.
    int scans = 0, scans_caught = 0, scans_unchanged = 0, scans_wrong = 0;
    for (const PrintedForm form :
         {PrintedForm::dbs_account, PrintedForm::ocbc_account, PrintedForm::dbs_card, PrintedForm::ocbc_card,
          PrintedForm::uob_account, PrintedForm::uob_card, PrintedForm::citibank_card, PrintedForm::scb_account,
          PrintedForm::hsbc_card, PrintedForm::trust_card}) {
        for (unsigned seed = 1; seed <= 10; ++seed) {
            // Seeds 1 to 10 give 21 to 30 entries, so the ten statements of a form differ in
            // length as well as in content.
            const PrintedPages pages = one_listing_statement(
                form, synthetic_entries_of(form, 20 + static_cast<int>(seed), 10, seed), {"01 Oct 2024", "31 Oct 2024", 30, true});
            const std::string text = pdf_of_pages(pages).bytes();
            write(plain, text);
            // The rows of the text statement are the yardstick for its scan, so the same statement
            // is read as text first.
            const Result whole = run(cli, plain, output, true);
            // Without a yardstick the scan can't be judged, so the whole measurement stops here
            // instead of counting it.
            if (whole.status != 0) {
                std::fprintf(stderr, "an undamaged statement of form %d (seed %u) did not pass --strict\n",
                             static_cast<int>(form), seed);
                return false;
            }
            ScanFlaws flaws;
            // The flaws follow from the seed, so a scan can be made again from its form and seed.
            // Seed 6, for one, leans by +0.5 degrees, isn't blurred (6 % 3 is 0), has 400 specks
            // per million (6 % 4 is 2) and is drawn at 300 dpi. Seeds 4 and 8 get no specks.
            flaws.slant_degrees = seed % 2 == 0 ? 0.5 : -0.5;
            flaws.blurred = seed % 3 != 0;
            flaws.specks_per_million = 200 * static_cast<int>(seed % 4);
            flaws.seed = seed;
            write(mutant, picture_pdf_of(text, seed % 2 == 0 ? 300 : 200, flaws));
            const Result scan = run(cli, mutant, output, true);
            ++scans;
            if (scan.status != 0) {
                ++scans_caught;
            } else if (scan.rows == whole.rows) {
                ++scans_unchanged;
            } else {
                ++scans_wrong;
                // Kept beside the working folder, not in it, because main removes that folder at
                // the end. The running number keeps two wrong scans of one run from overwriting
                // each other.
                const fs::path kept = folder.parent_path() / ("quillmere-wrong-scan-" + std::to_string(scans) + ".pdf");
                fs::copy_file(mutant, kept, fs::copy_options::overwrite_existing);
                std::fprintf(stderr, "wrong without a word: form %d, seed %u, kept as %s\n", static_cast<int>(form), seed,
                             kept.string().c_str());
            }
        }
    }
    std::printf("Statements as scans (every PDF form, 200 or 300 dpi, slanted 0.5 degrees, blurred, specked), "
                "%d, with --strict: %d read to the rows of their text, %d caught, %d wrong without a word "
                "(target 0)\n",
                scans, scans_unchanged, scans_caught, scans_wrong);

    // Speed: a 12-page scan read on 2 cores, the median of 3 runs.
    const PrintedPages long_statement = one_listing_statement(
        PrintedForm::dbs_account, synthetic_entries_of(PrintedForm::dbs_account, 300, 10, 7), {"01 Oct 2024", "31 Oct 2024", 30, true});
    // The speed test reuses the mutant file, so the last scan of the loop above is gone from here
    // on.
    write(mutant, picture_pdf_of(pdf_of_pages(long_statement).bytes(), 300));
    std::vector<double> seconds;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // taskset ties the process to processors 0 and 1. The time is that of the whole call:
        // clearing the old output, starting the tool, reading the pages and loading the rows back.
        const Result scan = run(cli, mutant, output, true, "taskset -c 0,1 ");
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (scan.status != 0) {
            fs::copy_file(mutant, folder.parent_path() / "quillmere-long-scan.pdf", fs::copy_options::overwrite_existing);
            std::fprintf(stderr, "the long scan did not pass --strict: kept as %s\n",
                         (folder.parent_path() / "quillmere-long-scan.pdf").string().c_str());
        }
    }
    // Sorted, the middle one of the three times is the median, so one slow run doesn't set the
    // figure. The index 1 below goes with exactly three runs.
    std::sort(seconds.begin(), seconds.end());
    std::printf("Pages read from pictures on 2 cores: %zu pages in %.2f s, %.2f pages a second (target at least 1)\n",
                long_statement.size(), seconds[1], static_cast<double>(long_statement.size()) / seconds[1]);
    // True means only that the measurements could be made. Wrong scans and a slow speed show in
    // the printed figures, not in the result.
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mutation_bench QUILLMERE_CLI\n");
        return 2;
    }
    const std::string cli = argv[1];
    const fs::path folder = fs::temp_directory_path() / "quillmere-mutation-bench";
    // Clears what an earlier run that stopped halfway may have left.
    fs::remove_all(folder);
    fs::create_directories(folder / "plain");
    fs::create_directories(folder / "compressed");
    fs::create_directories(folder / "mutant");
    // The scans don't use qpdf, so this way out comes before it is called. The option is looked
    // for only as the second argument.
    if (argc > 2 && std::string(argv[2]) == "--scans-only") {
        const bool read = read_scans(cli, folder);
        fs::remove_all(folder);
        return read ? 0 : 1;
    }
    const fs::path plain = folder / "plain" / "statement.pdf";
    const fs::path compressed = folder / "compressed" / "statement.pdf";
    const fs::path mutant = folder / "mutant" / "statement.pdf";
    quillmere::fixtures::dbs_statement_pdf(
        quillmere::fixtures::synthetic_accounts(90, {"SINGAPORE DOLLAR", "US DOLLAR"}), 40)
        .save(plain.string());
    // The compressed copy is for flipping stream bytes, while digits and text operators are looked
    // for in the plain file, where the text can be read. With object streams disabled, the streams
    // that get damaged don't hold packed PDF objects.
    const std::string qpdf = "qpdf --compress-streams=y --object-streams=disable --stream-data=compress '" +
                             plain.string() + "' '" + compressed.string() + "'";
    if (std::system(qpdf.c_str()) != 0) {
        std::fprintf(stderr, "qpdf is needed to compress the statement\n");
        return 1;
    }
    const fs::path output = folder / "Output";
    const Result original = run(cli, plain, output, true);
    // An empty list of rows is refused too, since comparing against nothing would tell little
    // about the damage.
    if (original.status != 0 || original.rows.empty()) {
        std::fprintf(stderr, "the undamaged statement did not read\n");
        return 1;
    }

    const std::string plain_bytes = read(plain);
    const std::string compressed_bytes = read(compressed);
    // A fixed seed makes the same damage in each run, so figures can be compared between builds.
    // All later draws, the dropped transaction lines included, come from this one sequence: one
    // more or one fewer pick shifts everything after it.
    std::mt19937 random(2024);
    // Gives an index from 0 to count - 1. The count must not be zero.
    const auto pick = [&](std::size_t count) {
        return static_cast<std::size_t>(random() % count);
    };

    // The places the three kinds of damage can go.
    const auto compressed_streams = streams(compressed_bytes);
    std::vector<std::size_t> digits_in_strings;
    std::vector<std::pair<std::size_t, std::size_t>> text_operators;
    for (const auto& [start, end] : streams(plain_bytes)) {
        // When no more parentheses are found, find gives npos, which is larger than any end, so
        // the loop stops there as well.
        for (std::size_t open = plain_bytes.find('(', start); open < end;
             open = plain_bytes.find('(', open + 1)) {
            const std::size_t close = plain_bytes.find(") Tj", open);
            if (close == std::string::npos || close > end) break;
            for (std::size_t i = open + 1; i < close; ++i)
                if (plain_bytes[i] >= '0' && plain_bytes[i] <= '9') digits_in_strings.push_back(i);
            // The range runs from the opening parenthesis to just past "Tj". With "(12.50) Tj" at
            // offset 100, the closing parenthesis is at 106 and the range is 100 to 110; the
            // digits noted are at 101, 102, 104 and 105.
            text_operators.emplace_back(open, close + 4);
            // Going on from the end of this string keeps a parenthesis inside it from being taken
            // for the start of another.
            open = close;
        }
    }

    int caught = 0, unchanged = 0, wrong = 0, wrong_without_strict = 0;
    for (int i = 0; i < 150; ++i) {
        std::string bytes;
        if (i < 50) {
            bytes = compressed_bytes;
            // Each stream is equally likely to be hit, whatever its length.
            const auto& [start, end] = compressed_streams[pick(compressed_streams.size())];
            const std::size_t at = start + pick(end - start - 8);
            // XOR with a value from 1 to 255 is never without effect, so all 8 bytes really
            // change.
            for (std::size_t k = 0; k < 8; ++k) bytes[at + k] ^= static_cast<char>(1 + pick(255));
        } else if (i < 100) {
            bytes = plain_bytes;
            const std::size_t at = digits_in_strings[pick(digits_in_strings.size())];
            // Adding 1 to 9 and keeping the last digit gives a digit other than the old one: a 7
            // with 4 drawn becomes 7 + 1 + 4 = 12, so 2.
            bytes[at] = static_cast<char>('0' + (bytes[at] - '0' + 1 + pick(9)) % 10);
        } else {
            bytes = plain_bytes;
            const auto& [start, end] = text_operators[pick(text_operators.size())];
            // Spaces of the same number replace the operator, so the file keeps its length and the
            // offsets written in it still hold.
            for (std::size_t k = start; k < end; ++k) bytes[k] = ' ';
        }
        write(mutant, bytes);
        const Result strict = run(cli, mutant, output, true);
        const Result lenient = run(cli, mutant, output, false);
        // The lenient run is counted only here, to show how many wrong readings there are without
        // the checks; the three counts below are for the strict run.
        if (lenient.status == 0 && lenient.rows != original.rows) ++wrong_without_strict;
        if (strict.status != 0) {
            ++caught;
        } else if (strict.rows == original.rows) {
            // A changed digit in a description ends up here, as descriptions aren't among the
            // columns compared.
            ++unchanged;
        } else {
            ++wrong;
        }
    }
    std::printf("Damaged statements, 150 (50 flipped stream bytes, 50 changed digits, 50 blanked text "
                "operators): with --strict %d caught, %d unchanged, %d wrong without a word "
                "(target at most 2); without --strict %d wrong without a word\n",
                caught, unchanged, wrong, wrong_without_strict);

    // Pieces missing: a statement whose rows differ from the whole one's and
    // that --strict lets through is wrong without a word.
    using quillmere::fixtures::PlacedText;
    // Indexed by which page is left out: 0 the first, 1 a middle one, 2 the last.
    int pages_wrong[3] = {0, 0, 0};
    int rows_wrong = 0, rows_dropped = 0;
    // Builds a PDF anew from the pages given, so the file itself is well formed and only content
    // is missing. A run that fails, or gives the rows of the whole statement, isn't wrong.
    const auto wrong_without_a_word = [&](const std::vector<std::vector<PlacedText>>& pages,
                                          const std::vector<std::string>& whole_rows) {
        quillmere::fixtures::SimplePdf pdf;
        for (const auto& page : pages) pdf.add_page(page);
        pdf.save(mutant.string());
        const Result damaged = run(cli, mutant, output, true);
        return damaged.status == 0 && damaged.rows != whole_rows;
    };
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const auto pages = quillmere::fixtures::dbs_statement_pages(
            quillmere::fixtures::synthetic_accounts(60 + static_cast<int>(seed) * 7,
                                                    {"SINGAPORE DOLLAR", "US DOLLAR"}, seed),
            {30, true, seed % 2 == 0});
        quillmere::fixtures::SimplePdf whole_pdf;
        for (const auto& page : pages) whole_pdf.add_page(page);
        whole_pdf.save(plain.string());
        const Result whole = run(cli, plain, output, true);
        if (whole.status != 0) {
            std::fprintf(stderr, "an undamaged statement (seed %u) did not pass --strict\n", seed);
            return 1;
        }
        // Five pages give 0, 2 and 4. With two pages the middle and the last are the same page.
        const std::size_t missing[3] = {0, pages.size() / 2, pages.size() - 1};
        for (int which = 0; which < 3; ++which) {
            auto fewer = pages;
            fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(missing[which]));
            if (wrong_without_a_word(fewer, whole.rows)) ++pages_wrong[which];
        }
        // Two or three transaction lines a statement, each left out on its own.
        for (int drop = 0; drop < 3 && (seed - 1) * 3 + static_cast<unsigned>(drop) < 50; ++drop) {
            auto fewer = pages;
            auto& page = fewer[pick(fewer.size())];
            // A transaction line is known by its date: a text at left 40 with ten characters and a
            // slash as the third, such as 05/03/2024.
            std::vector<double> row_baselines;
            for (const PlacedText& text : page)
                if (text.left == 40 && text.text.size() == 10 && text.text[2] == '/') row_baselines.push_back(text.baseline_from_top);
            // A page without transactions uses up one try, so fewer than 50 lines may be dropped.
            // The printed total is therefore the count kept here.
            if (row_baselines.empty()) continue;
            ++rows_dropped;
            const double baseline = row_baselines[pick(row_baselines.size())];
            // All texts on that baseline go together: date, description and amounts. Comparing
            // doubles for equality works because the value was copied from this same page. Further
            // description lines lie on baselines of their own and stay.
            std::erase_if(page, [&](const PlacedText& text) { return text.baseline_from_top == baseline; });
            if (wrong_without_a_word(fewer, whole.rows)) ++rows_wrong;
        }
    }
    std::printf("Statements with pieces missing, with --strict, wrong without a word (target 0 each): "
                "first page %d of 20, middle page %d of 20, last page %d of 20, one transaction line "
                "%d of %d\n",
                pages_wrong[0], pages_wrong[1], pages_wrong[2], rows_wrong, rows_dropped);

    // The other forms: their pages as text lines, a line or a page left out.
    using namespace quillmere::fixtures;
    int form_pages_wrong[3] = {0, 0, 0};
    int form_rows_wrong = 0, form_statements = 0;
    // As the check above, for pages given as lines of text.
    const auto lines_wrong = [&](const PrintedPages& pages, const std::vector<std::string>& whole_rows) {
        pdf_of_pages(pages).save(mutant.string());
        const Result damaged = run(cli, mutant, output, true);
        return damaged.status == 0 && damaged.rows != whole_rows;
    };
    for (const PrintedForm form :
         {PrintedForm::dbs_account, PrintedForm::ocbc_account, PrintedForm::dbs_card, PrintedForm::ocbc_card}) {
        for (unsigned seed = 1; seed <= 10; ++seed) {
            const std::vector<PrintedEntry> entries =
                synthetic_entries_of(form, 40 + static_cast<int>(seed) * 3, 10, seed);
            const PrintedPages pages = one_listing_statement(form, entries, {"01 Oct 2024", "31 Oct 2024", 12, true});
            pdf_of_pages(pages).save(plain.string());
            const Result whole = run(cli, plain, output, true);
            if (whole.status != 0) {
                std::fprintf(stderr, "an undamaged statement of form %d (seed %u) did not pass --strict\n",
                             static_cast<int>(form), seed);
                return 1;
            }
            ++form_statements;
            const std::size_t missing[3] = {0, pages.size() / 2, pages.size() - 1};
            for (int which = 0; which < 3; ++which) {
                auto fewer = pages;
                fewer.erase(fewer.begin() + static_cast<std::ptrdiff_t>(missing[which]));
                if (lines_wrong(fewer, whole.rows)) ++form_pages_wrong[which];
            }
            const PrintedEntry& dropped = entries[pick(entries.size())];
            auto fewer = pages;
            bool found = false;
            for (auto& page : fewer) {
                for (auto line = page.begin(); line != page.end() && !found; ++line) {
                    // The first line that starts with the entry's date and holds its description
                    // is removed. If two entries share both, either one serves, as exactly one
                    // line still goes missing.
                    if (line->rfind(dropped.date + " ", 0) != 0 || line->find(dropped.description) == std::string::npos)
                        continue;
                    // Erasing makes the iterator invalid, so the loop must be left at once. The
                    // flag then keeps the remaining pages from losing a line too.
                    page.erase(line);
                    found = true;
                    break;
                }
            }
            // If no line matched, the statement is still whole and is left out of the count.
            if (found && lines_wrong(fewer, whole.rows)) ++form_rows_wrong;
        }
    }
    std::printf("Other PDF forms with pieces missing, with --strict, wrong without a word (target 0 each), "
                "%d statements: first page %d, middle page %d, last page %d, one transaction line %d\n",
                form_statements, form_pages_wrong[0], form_pages_wrong[1], form_pages_wrong[2], form_rows_wrong);

    if (!read_scans(cli, folder)) return 1;
    fs::remove_all(folder);
    // The exit code doesn't reflect the targets: whoever runs this must read the printed counts.
    return 0;
}
