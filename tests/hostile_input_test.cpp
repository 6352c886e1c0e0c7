// Inputs a hostile or unlucky user may hand the program, through the real
// quillmere-cli: nothing may be lost, replaced, hang or come out wrong
// without a word.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "build_paths.h"
#include "core/platform.h"
#include "core/text.h"
#include "dbs_statement_builder.h"
#include "ocbc_export_builder.h"
#include "outputs/consolidated_file.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

#ifndef _WIN32

struct CliResult {
    int status;
    std::string out;
    std::string err;
};

std::string quoted(const std::string& text) {
    std::string result = "'";
    for (const char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

class HostileInputTest : public ::testing::Test {
protected:
    testing::TempDir folder;
    testing::WorkingDirectory in_folder{folder.path()};
    fs::path output = folder.path() / "Output";

    // Runs the program in the test's folder; `timeout` ends a program that hangs.
    CliResult cli(const std::vector<std::string>& files, const std::string& tag = "run") {
        std::string command = "timeout 20 " + quoted(testing::kCliPath) + " --quiet --output-dir " +
                              quoted(output.string());
        for (const std::string& file : files) command += " " + quoted(file);
        command += " >" + tag + ".out 2>" + tag + ".err";
        const int raw = std::system(command.c_str());
        return {WEXITSTATUS(raw), testing::read_file(folder.path() / (tag + ".out")),
                testing::read_program_errors(folder.path() / (tag + ".err"))};
    }

    std::string statement(const std::string& name) {
        fixtures::StatementAccount account{"120-345678-9", "SINGAPORE DOLLAR", 100000, {}};
        account.entries = {{"01/03/2024", "SALARY", {}, 0, 50000, 150000}};
        const std::string path = folder.file(name);
        fixtures::dbs_statement_pdf({account}).save(path);
        return path;
    }

    std::string log() const {
        const fs::path path = folder.path() / "debug_log.txt";
        return fs::exists(path) ? testing::read_file(path) : "";
    }
};

TEST_F(HostileInputTest, RunsStartedTogetherIntoOneFolderEachKeepTheirFile) {
    constexpr int kRuns = 10;
    const std::string pdf = statement("dbs.pdf");
    std::string command;
    for (int i = 0; i < kRuns; ++i) {
        command += quoted(testing::kCliPath) + " --output-dir " + quoted(output.string()) + " " +
                   quoted(pdf) + " >out" + std::to_string(i) + ".txt 2>/dev/null & ";
    }
    ASSERT_EQ(std::system((command + "wait").c_str()), 0);
    std::set<std::string> printed;
    for (int i = 0; i < kRuns; ++i)
        printed.insert(testing::read_file(folder.path() / ("out" + std::to_string(i) + ".txt")));
    EXPECT_EQ(printed.size(), static_cast<std::size_t>(kRuns));
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(output)) {
        ++files;
        EXPECT_THAT(entry.path().filename().string(),
                    ::testing::MatchesRegex("consolidated_statement_[0-9]{8}_[0-9]{6}(_[0-9]+)?\\.csv"));
        EXPECT_TRUE(printed.count(entry.path().string() + "\n")) << entry.path();
    }
    EXPECT_EQ(files, static_cast<std::size_t>(kRuns));
}

// An export saved in the output folder under a name the run may well give
// its own result: read, and left as it was.
TEST_F(HostileInputTest, AnInputNamedLikeTheResultSurvives) {
    fs::create_directories(output);
    const std::string export_bytes = fixtures::ocbc_export(3);
    std::vector<std::string> inputs;
    const std::time_t now = std::time(nullptr);
    for (int second = 0; second < 30; ++second) {
        const std::string name = consolidated_file_name(platform::local_time(now + second));
        inputs.push_back(folder.write("Output/" + name, export_bytes));
    }
    const CliResult result = cli({inputs.front()});
    ASSERT_EQ(result.status, 0) << result.err;
    for (const std::string& input : inputs) EXPECT_EQ(testing::read_file(input), export_bytes);
    const fs::path written = result.out.substr(0, result.out.size() - 1);
    EXPECT_EQ(std::count_if(inputs.begin(), inputs.end(), [&](const std::string& input) {
                  return fs::path(input) == written;
              }),
              0);
    EXPECT_THAT(testing::read_file(written),
                HasSubstr("\n" + fs::path(inputs.front()).filename().string() + ","));
}

// None of these may make the program wait for ever or fail with a bare
// exception name.
TEST_F(HostileInputTest, InputsThatAreNoPlainFilesEndQuicklyWithTheirMessage) {
    const std::string folder_pdf = folder.file("folder.pdf");
    const std::string folder_csv = folder.file("folder.csv");
    const std::string fifo_pdf = folder.file("fifo.pdf");
    const std::string fifo_csv = folder.file("fifo.csv");
    fs::create_directory(folder_pdf);
    fs::create_directory(folder_csv);
    ASSERT_EQ(mkfifo(fifo_pdf.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(fifo_csv.c_str(), 0600), 0);
    struct Case {
        std::string input;
        int status;
        std::string err;
        std::string log;
    };
    const Case cases[] = {
        {folder_pdf, 1, "An error occurred: " + folder_pdf + " is a folder, not a statement file\n", ""},
        {fifo_pdf, 1, "An error occurred: " + fifo_pdf + " is not a regular file\n", ""},
        {folder_csv, 3, "No transactions found in the provided files.\n",
         "Error parsing OCBC CSV " + folder_csv + ": " + folder_csv + " is a folder, not a statement file\n"},
        {fifo_csv, 3, "No transactions found in the provided files.\n",
         "Error parsing OCBC CSV " + fifo_csv + ": " + fifo_csv + " is not a regular file\n"},
    };
    for (const Case& c : cases) {
        fs::remove(folder.path() / "debug_log.txt");
        const CliResult result = cli({c.input});
        EXPECT_EQ(result.status, c.status) << c.input;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(log(), c.log);
    }
    EXPECT_FALSE(fs::exists(output));
}

// Sparse files: large to look at, nothing on the disk.
TEST_F(HostileInputTest, FilesOverTheSizeLimitAreRefusedBeforeTheyAreRead) {
    const std::string huge_pdf = folder.file("huge.pdf");
    const std::string huge_csv = folder.file("huge.csv");
    fs::resize_file(folder.write("huge.pdf", "%PDF-1.4\n"), 3ull << 30);
    fs::resize_file(folder.write("huge.csv", "Transaction date,Description\n"), 6ull << 30);
#ifdef __SANITIZE_ADDRESS__
    const std::string memory_limit;  // the sanitizer reserves more address space than any limit
#else
    const std::string memory_limit = "ulimit -v 1000000; ";  // 1 GB: reading either would fail
#endif
    const auto run = [&](const std::string& file) {
        const int raw = std::system((memory_limit + quoted(testing::kCliPath) + " --quiet --output-dir " +
                                     quoted(output.string()) + " " + quoted(file) + " 2>err.txt")
                                        .c_str());
        return std::make_pair(WEXITSTATUS(raw), testing::read_program_errors(folder.path() / "err.txt"));
    };
    EXPECT_EQ(run(huge_pdf), std::make_pair(1, "An error occurred: cannot open " + huge_pdf +
                                                   ": the file is too large for a statement\n"));
    EXPECT_EQ(run(huge_csv).first, 3);
    EXPECT_EQ(log(), "Error parsing OCBC CSV " + huge_csv + ": the file is too large (4 GiB or more)\n");
}

// Every row names the account; 20,000 rows of a 50,000-character number make
// a 1 GB result, which must go to the disk without being held.
TEST_F(HostileInputTest, AHugeAccountNumberIsNotHeldOncePerRow) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer reserves more address space than the limit this test sets";
#else
    constexpr int kRows = 20'000;
    const std::string account(50'000, '7');
    std::string text = "Account details for:,Savings " + account + "\nAvailable Balance,\"9.00\"\n"
                       "Transaction date,Description,Withdrawals (SGD),Deposits (SGD)\n";
    for (int i = 0; i < kRows; ++i) text += "01/03/2024,TOP UP,,1.00\n";
    const std::string path = folder.write("long_account.csv", text);
    if (fs::space(folder.path()).available < 2'000'000'000u)
        GTEST_SKIP() << "needs 2 GB free for the result";
    const int raw = std::system(("ulimit -v 150000; " + quoted(testing::kCliPath) + " --output-dir " +
                                 quoted(output.string()) + " " + quoted(path) + " >out.txt 2>err.txt")
                                    .c_str());
    ASSERT_EQ(WEXITSTATUS(raw), 0) << testing::read_file(folder.path() / "err.txt");
    const std::string written = testing::read_file(folder.path() / "out.txt");
    const fs::path result = written.substr(0, written.size() - 1);
    const std::string first_row = "long_account.csv," + account + ",2024/03/01,TOP UP,,1.0,9.0,SGD\n";
    EXPECT_GT(fs::file_size(result), kRows * account.size());
    std::ifstream in(result, std::ios::binary);
    std::string start(first_row.size() + 200, '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    EXPECT_THAT(start, HasSubstr(",Currency\n" + first_row));
#endif
}

TEST_F(HostileInputTest, APdfTimeLimitStopsTheRunWithAMessage) {
    const std::string pdf = statement("dbs.pdf");
    // No reader starts and reads a file within a millisecond.
    CliResult result = cli({"--pdf-time-limit", "0.001", pdf});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "An error occurred: cannot read " + pdf +
                              ": took longer than 0.001 s to read; the PDF may be malformed\n");
    EXPECT_FALSE(fs::exists(output));
    result = cli({"--pdf-time-limit", "0", pdf});
    EXPECT_EQ(result.status, 0) << result.err;
    for (const char* bad : {"soon", "-1", "1e3", ""}) {
        result = cli({"--pdf-time-limit", bad, pdf});
        EXPECT_EQ(result.status, 2) << bad;
        EXPECT_THAT(result.err, HasSubstr("--pdf-time-limit needs a number of seconds")) << bad;
    }
}

TEST_F(HostileInputTest, ALogThatIsAFifoEndsTheRunWithoutWaiting) {
    ASSERT_EQ(mkfifo((folder.path() / "debug_log.txt").c_str(), 0600), 0);
    const std::string no_header = folder.write("no_header.csv", "a,b\n");
    const CliResult result = cli({statement("dbs.pdf"), no_header});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "An error occurred: cannot write debug_log.txt: it is not a regular file "
                          "(while noting a problem with " + no_header + ")\n");
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(HostileInputTest, FileNamesCannotBreakTheLogOrTheResultsEncoding) {
    const std::string line_feed = folder.write("a\nHeader not found in forged.csv", "a,b\n");
    fs::rename(line_feed, line_feed + ".csv");
    const std::string latin1 = statement("caf\xE9.pdf");
    const CliResult result = cli({line_feed + ".csv", latin1});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(log(), "Header not found in " + folder.path().string() +
                         "/a\\nHeader not found in forged.csv.csv\n");
    const std::string written = testing::read_file(result.out.substr(0, result.out.size() - 1));
    EXPECT_EQ(find_invalid_utf8(written), std::string::npos);
    EXPECT_THAT(written, HasSubstr("\ncaf\xEF\xBF\xBD.pdf,120-345678-9,2024/03/01,SALARY,"));
}

#endif

}  // namespace
}  // namespace quillmere
