// Faults around a consolidation run, through quillmere-cli and through the
// window's run: every one must end with its message, write no partial
// consolidated file and leave the files already in the output folder alone.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>

#include "app/statement_consolidator_app.h"
#include "build_paths.h"
#include "cli/cli.h"
#include "dbs_statement_builder.h"
#include "ocbc_export_builder.h"
#include "scripted_desktop.h"
#include "temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Has the shape of the names the runs give their own files, so a clean-up that went by the name
// pattern, and not by the file it made, would be caught deleting it.
constexpr const char* kEarlierName = "consolidated_statement_20200101_000000.csv";
constexpr const char* kEarlierContents = "an earlier run's file\n";
// Holds no line end, as expect_complete_files() looks for it as the start of a file only.
constexpr const char* kHeader =
    "Source File Name,Account Number,Transaction Date,Description,Withdrawal Amount,"
    "Deposit Amount,Balance,Currency";

// How a run ended, whichever front end ran it.
struct Outcome {
    // The order matters: operator<< below uses the value as an index into its words, so a new kind
    // needs its word at the same place.
    enum Kind { written, no_rows, failed } kind;
    std::string message;  // the error or "no rows" text shown to the user
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    static const char* const kKinds[] = {"written", "no rows", "failed"};
    return out << kKinds[outcome.kind] << ": " << outcome.message;
}

Outcome run_through_cli(const std::vector<std::string>& files, const fs::path& output_dir) {
    std::vector<std::string> arguments = {"--quiet", "--output-dir", output_dir.string()};
    arguments.insert(arguments.end(), files.begin(), files.end());
    std::ostringstream out, err;
    const int status = run_cli(arguments, out, err, output_dir);
    std::string message = err.str();
    // Drops the one line end the command line adds, so the message can be compared with the text
    // of the window's box.
    if (!message.empty() && message.back() == '\n') message.pop_back();
    // Anything else on the error stream is dropped when the run has written its file; callers that
    // care about a note must call run_cli() or the program themselves.
    if (status == kCliWritten) return {Outcome::written, ""};
    if (status == kCliNoTransactions) return {Outcome::no_rows, message};
    return {Outcome::failed, message};
}

// Picks the files in the window (or uses those already picked) and presses
// "Process Statements"; `before_run` may change the world in between.
Outcome run_through_window(const std::vector<std::string>& files, const fs::path& output_dir,
                           const std::function<void()>& before_run = {}) {
    QWidget root;
    testing::ScriptedDesktop desktop;
    desktop.output = output_dir;
    StatementConsolidatorApp app(root, desktop);
    // The label belongs to the app, so the desktop can be given it only once the app exists.
    desktop.status = &app.status_label();
    QStringList picked;
    for (const std::string& file : files) picked.append(QString::fromStdString(file));
    desktop.picks.push_back(picked);
    app.add_files();
    // The files are already in the window's list here but not yet opened by the run, so this is
    // where a picked file can vanish.
    if (before_run) before_run();
    app.process_files();
    // The status and the boxes are final only once the run has ended; reading them earlier would
    // judge a run still under way.
    app.wait_for_run();

    const QString status = app.status_label().text();
    // Status and boxes have to agree. A mismatch comes back as failed with a text that does not
    // start with "An error occurred: ", so a test that checks only for failure by kind would miss
    // it, while one that checks the message does not.
    if (status == "Completed!" && desktop.boxes.empty()) return {Outcome::written, ""};
    if (desktop.boxes.size() != 1) return {Outcome::failed, "unexpected boxes, status " + status.toStdString()};
    const auto& box = desktop.boxes.front();
    if (box.kind == MessageKind::information && box.title == "Result" && status == "Ready")
        return {Outcome::no_rows, box.text.toStdString()};
    if (box.kind == MessageKind::error && box.title == "Error" && status == "Error")
        return {Outcome::failed, box.text.toStdString()};
    return {Outcome::failed, "unexpected box " + box.title.toStdString() + ", status " + status.toStdString()};
}

// A folder that does not exist gives an empty list. The names are sorted because a directory is
// listed in no particular order.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A tmpfs of its own, for a full or read-only disk; needs root.
class Tmpfs {
public:
    // Without root, or on Windows, nothing is mounted and the path is an ordinary folder on the
    // normal disk. A test therefore has to ask mounted() and skip before it relies on the size or
    // on make_read_only().
    Tmpfs(const fs::path& where, const std::string& size) : where_(where) {
        fs::create_directories(where);
#ifndef _WIN32
        if (geteuid() == 0)
            mounted_ = run("mount -t tmpfs -o size=" + size + " quillmere-test '" + where.string() + "'");
#endif
    }
    // The disk is a local of the test and the temporary folder a member of the fixture, so the
    // unmount comes before the folder around it is destroyed.
    ~Tmpfs() {
        if (mounted_) run("umount '" + where_.string() + "'");
    }
    bool mounted() const { return mounted_; }
    // Call it after everything the test needs is on the disk. ASSERT_TRUE leaves only this
    // function: when the remount fails, the test is marked failed but its body goes on.
    void make_read_only() { ASSERT_TRUE(run("mount -o remount,ro '" + where_.string() + "'")); }

private:
    static bool run(const std::string& command) {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }
    fs::path where_;
    bool mounted_ = false;
};

class FaultInjectionTest : public ::testing::Test {
protected:
    testing::TempDir folder;
    // Built from folder's path, so it has to be declared after it. Relative names such as
    // debug_log.txt, err.txt and out.txt then land in the test's own folder.
    testing::WorkingDirectory in_folder{folder.path()};

    std::string statement(const std::string& name, const char* first_date = "01/03/2024") {
        // The balances add up: 100000 + 50000 = 150000, and 150000 - 2500 = 147500. With another
        // first_date, the date is thus the only thing wrong with the statement.
        fixtures::StatementAccount account{"120-345678-9", "SINGAPORE DOLLAR", 100000, {}};
        account.entries = {{first_date, "SALARY", {}, 0, 50000, 150000},
                           {"02/03/2024", "POS", {"SHOP 12"}, 2500, 0, 147500}};
        const std::string path = folder.file(name);
        fixtures::dbs_statement_pdf({account}).save(path);
        return path;
    }

    // An output folder that already holds a file of an earlier run.
    fs::path output_with_earlier_file(const fs::path& output) {
        fs::create_directories(output);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before a test fills the disk or makes it read-only. Binary mode keeps the bytes
        // as given for the later comparison.
        std::ofstream(output / kEarlierName, std::ios::binary) << kEarlierContents;
        return output;
    }

    void expect_earlier_file_alone(const fs::path& output) {
        // Comparing the whole list catches both a partial file left behind and the earlier file
        // gone missing.
        EXPECT_EQ(names_in(output), std::vector<std::string>{kEarlierName});
        EXPECT_EQ(testing::read_file(output / kEarlierName), kEarlierContents);
    }

    // Runs the files through both front ends; each must fail with a message
    // that starts with `message` and holds `reason`.
    void expect_failure_both_ways(const std::vector<std::string>& files, const fs::path& output,
                                  const std::string& message, const std::string& reason = "") {
        // Both runs finish before the first check, the command line's first, so the window meets
        // the output folder as the other run left it.
        for (const Outcome& outcome : {run_through_cli(files, output), run_through_window(files, output)}) {
            EXPECT_EQ(outcome.kind, Outcome::failed) << outcome;
            EXPECT_THAT(outcome.message, ::testing::StartsWith("An error occurred: " + message)) << outcome;
            // The name of the file being written holds the time of the run, so a test gives the
            // text before it as `message` and the text after it as `reason`. An empty reason
            // matches any message.
            EXPECT_THAT(outcome.message, HasSubstr(reason)) << outcome;
        }
    }
};

TEST_F(FaultInjectionTest, AFileNamedOutputInPlaceOfTheFolder) {
    const fs::path program = folder.path() / "program";
    fs::create_directories(program);
    std::ofstream(program / "Output") << "in the way";
    expect_failure_both_ways({statement("dbs.pdf")}, program / "Output",
                             "cannot create the folder " + (program / "Output").string() +
                                 ": a file of that name is in the way");
    EXPECT_EQ(testing::read_file(program / "Output"), "in the way");
}

TEST_F(FaultInjectionTest, NoRightToCreateTheOutputFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "needs setpriv to run the program as another user";
#else
    if (geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0)
        GTEST_SKIP() << "running the program as another user needs root and setpriv";
    // The folder beside the program belongs to root; "nobody" may not write there.
    const fs::path locked = folder.path() / "locked";
    fs::create_directories(locked);
    // Lets other users enter the folder and read the statement. Without this the program, run as
    // another user, could fail on the path or the PDF before it came to the output folder.
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    const std::string pdf = statement("dbs.pdf");
    const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    const std::string output = (locked / "Output").string();
    const std::string message = "An error occurred: cannot create the folder " + output + ": Permission denied";

    // The shell opens err.txt itself, before setpriv gives up root, so the redirection works in a
    // folder where the program may not create files.
    const int cli = std::system((as_nobody + "'" + testing::kCliPath + "' --quiet --output-dir '" + output + "' '" +
                                 pdf + "' 2>err.txt").c_str());
    EXPECT_EQ(WEXITSTATUS(cli), kCliFailed);
    EXPECT_EQ(testing::read_program_errors(folder.path() / "err.txt"), message + "\n");

    const int window = std::system((as_nobody + "'" + testing::kWindowRunPath + "' '" + output + "' '" +
                                    pdf + "' >out.txt 2>/dev/null").c_str());
    // This program ends with 0 although the run failed; how the run went is told by what it
    // prints.
    EXPECT_EQ(WEXITSTATUS(window), 0);
    EXPECT_EQ(testing::read_file(folder.path() / "out.txt"), "Error\nError: " + message + "\n");
    EXPECT_FALSE(fs::exists(locked / "Output"));
#endif
}

TEST_F(FaultInjectionTest, AnOutputFolderThatCannotBeCreatedOnAReadOnlyDisk) {
    // Root passes permission checks but not a read-only mount, so a disk of its own is what makes
    // the write fail here.
    Tmpfs disk(folder.path() / "disk", "1m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    disk.make_read_only();
    const fs::path output = folder.path() / "disk" / "Output";
    expect_failure_both_ways({statement("dbs.pdf")}, output,
                             "cannot create the folder " + output.string() + ": Read-only file system");
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(FaultInjectionTest, AReadOnlyOutputFolder) {
    Tmpfs disk(folder.path() / "disk", "1m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    // The folder and the earlier file have to be there before the remount, so that the run gets
    // past creating the folder and fails on writing its file.
    const fs::path output = output_with_earlier_file(folder.path() / "disk" / "Output");
    disk.make_read_only();
    expect_failure_both_ways({statement("dbs.pdf")}, output,
                             "cannot write " + output.string() + "/consolidated_statement_",
                             ".csv: Read-only file system");
    expect_earlier_file_alone(output);
}

// An installed program cannot write beside itself: the file goes to
// "Quillmere Output" in the user's Documents folder, and both front ends say so.
TEST_F(FaultInjectionTest, AProgramFolderOnAReadOnlyDiskSendsTheFileToDocuments) {
    // Room for the program, which a sanitizer build makes large.
    Tmpfs disk(folder.path() / "disk", "512m");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    const fs::path program = folder.path() / "disk" / "quillmere-cli";
    fs::copy_file(testing::kCliPath, program);
    // Both programs have to be copied before the remount, which closes the disk to the test as
    // well.
    fs::copy_file(testing::kPageReaderPath, folder.path() / "disk" / "quillmere-page-reader");
    disk.make_read_only();
    const std::string pdf = statement("dbs.pdf");
    const fs::path home = folder.path() / "home";
    fs::create_directories(home);
    // No --output-dir is given, so the program first tries the folder beside itself. HOME points
    // into the test's folder, and an empty XDG_CONFIG_HOME counts as unset, so the Documents
    // folder is looked up there and not in the real user's settings.
    const int status = std::system(("HOME='" + home.string() + "' XDG_CONFIG_HOME= '" + program.string() +
                                    "' '" + pdf + "' >out.txt 2>err.txt").c_str());
    ASSERT_EQ(WEXITSTATUS(status), 0) << testing::read_file(folder.path() / "err.txt");
    const fs::path fallback = home / "Documents" / "Quillmere Output";
    const std::string written = testing::read_file(folder.path() / "out.txt");
    // The output is the path of the written file and a line end, which is cut off before the path
    // is taken apart.
    EXPECT_EQ(fs::path(written.substr(0, written.size() - 1)).parent_path(), fallback);
    EXPECT_THAT(testing::read_program_errors(folder.path() / "err.txt"),
                HasSubstr("Note: cannot create the folder " + (folder.path() / "disk" / "Output").string() +
                          ": Read-only file system; the file went to " + fallback.string() + " instead.\n"));

    QWidget root;
    testing::ScriptedDesktop desktop;
    desktop.output = folder.path() / "disk" / "Output";
    // Another folder than the one the command line has just used, so exactly one file is expected
    // in it below.
    desktop.fallback = folder.path() / "documents" / "Quillmere Output";
    StatementConsolidatorApp app(root, desktop);
    desktop.picks.push_back({QString::fromStdString(pdf)});
    app.add_files();
    app.process_files();
    app.wait_for_run();
    EXPECT_EQ(app.status_label().text().toStdString(), "Completed!");
    // A run that had to use the fallback still counts as completed: the note goes into the result
    // label, with the reason in its tooltip, and not into a box.
    EXPECT_TRUE(desktop.boxes.empty());
    EXPECT_EQ(names_in(*desktop.fallback).size(), 1u);
    EXPECT_THAT(app.result_label().text().toStdString(),
                ::testing::StartsWith(desktop.fallback->string() + "/\n" + names_in(*desktop.fallback).front() +
                                      "\ncannot create the folder"));
    EXPECT_THAT(app.result_label().toolTip().toStdString(), HasSubstr("Read-only file system"));
    // The folder opened for the user is the one that really holds the file, and it is opened once.
    EXPECT_EQ(desktop.opened, std::vector<fs::path>{*desktop.fallback});
}

TEST_F(FaultInjectionTest, AFullDisk) {
    Tmpfs disk(folder.path() / "disk", "256k");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    const fs::path output = output_with_earlier_file(folder.path() / "disk" / "Output");
    {
        // Written after the earlier file, which needs its room first, and beside the output
        // folder, so it does not show in names_in(output). The loop ends at the first block that
        // no longer fits, and the braces close the file before the runs start.
        std::ofstream filler(folder.path() / "disk" / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size())) {
        }
    }
    expect_failure_both_ways({statement("dbs.pdf")}, output,
                             "cannot write " + output.string() + "/consolidated_statement_",
                             ".csv: No space left on device");
    expect_earlier_file_alone(output);
}

// Room for the consolidated file but not for the other formats: the run
// fails and leaves none of its files, the consolidated one included.
TEST_F(FaultInjectionTest, AFullDiskWhileTheOtherFormatsAreWritten) {
    Tmpfs disk(folder.path() / "disk", "512k");
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
    const fs::path output = output_with_earlier_file(folder.path() / "disk" / "Output");
    // The export lies in the test's folder and not on the small disk, so only what the run writes
    // uses up the 512k.
    const std::string export_file = folder.write("ocbc.csv", fixtures::ocbc_export(3000));
    std::ostringstream out, err;
    const int status = run_cli({"--quiet", "--output-dir", output.string(), "--format",
                                "consolidated,ofx,qif,ynab,hledger,beancount", export_file},
                               out, err, output);
    EXPECT_EQ(status, kCliFailed);
    EXPECT_THAT(err.str(), ::testing::StartsWith("An error occurred: cannot write " + output.string() +
                                                 "/consolidated_statement_"));
    EXPECT_THAT(err.str(), HasSubstr(": No space left on device"));
    // No path may be printed for a file that was removed again, even if it had been completed
    // before the disk ran full.
    EXPECT_EQ(out.str(), "");
    expect_earlier_file_alone(output);
}

TEST_F(FaultInjectionTest, ADebugLogThatCannotBeWritten) {
    // A folder of the log's name stops the log from being opened for writing even for root, whom a
    // read-only file would not stop.
    fs::create_directory(folder.path() / "debug_log.txt");
    const fs::path output = output_with_earlier_file(folder.path() / "program" / "Output");
    // A date that does not exist, and an export without a header, each need the log.
    expect_failure_both_ways({statement("good.pdf"), statement("bad_date.pdf", "31/02/2024")}, output,
                             "cannot write debug_log.txt: Is a directory");
    expect_failure_both_ways({statement("good.pdf"), folder.write("no_header.csv", "a,b\n")}, output,
                             "cannot write debug_log.txt: Is a directory");
    expect_earlier_file_alone(output);
}

TEST_F(FaultInjectionTest, APdfDeletedBetweenPickingAndTheRun) {
    const fs::path output = output_with_earlier_file(folder.path() / "program" / "Output");
    const std::string pdf = statement("dbs.pdf");
    const Outcome outcome = run_through_window({statement("other.pdf"), pdf}, output, [&] { fs::remove(pdf); });
    EXPECT_EQ(outcome.kind, Outcome::failed) << outcome;
    EXPECT_EQ(outcome.message, "An error occurred: cannot open " + pdf + ": No such file or directory");
    // The command line has no picking step, so it is simply given a path that is already gone and
    // has to report it in the same words.
    const Outcome cli = run_through_cli({pdf}, output);
    EXPECT_EQ(cli.message, "An error occurred: cannot open " + pdf + ": No such file or directory");
    expect_earlier_file_alone(output);
}

TEST_F(FaultInjectionTest, AFolderOrAFifoPickedAsAStatement) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFOs in the file system";
#else
    const std::string fifo = folder.file("fifo.pdf");
    // Opening a FIFO for reading waits until something opens it for writing. The kind of file has
    // to be checked before it is opened, or both runs would hang here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder_pdf = folder.file("folder.pdf");
    fs::create_directory(folder_pdf);
    const fs::path output = output_with_earlier_file(folder.path() / "program" / "Output");
    expect_failure_both_ways({statement("good.pdf"), fifo}, output, fifo + " is not a regular file");
    expect_failure_both_ways({statement("good.pdf"), folder_pdf}, output,
                             folder_pdf + " is a folder, not a statement file");
    expect_earlier_file_alone(output);
#endif
}

TEST_F(FaultInjectionTest, AUtf16ExportGivesNoRowsAndALogLine) {
    std::string utf16 = "\xFF\xFE";
    // Each character becomes itself and a zero byte, little-endian UTF-16 after the mark FF FE.
    // The braces matter: with parentheses, c would be taken as a count of zero bytes. FF cannot
    // occur in UTF-8, which is why the log names byte 0.
    for (const char c : std::string("Transaction date,Description\r\n01/03/2024,x\r\n")) utf16 += std::string{c, '\0'};
    const std::string export_path = folder.write("export.csv", utf16);
    const fs::path output = output_with_earlier_file(folder.path() / "program" / "Output");
    for (const Outcome& outcome : {run_through_cli({export_path}, output), run_through_window({export_path}, output)}) {
        EXPECT_EQ(outcome.kind, Outcome::no_rows) << outcome;
        EXPECT_EQ(outcome.message, "No transactions found in the provided files.");
    }
    expect_earlier_file_alone(output);
    const std::string line = "Error parsing OCBC CSV " + export_path + ": invalid UTF-8 at byte 0\n";
    // The line stands there twice because each front end adds its own to the same log, and the
    // second run must not overwrite the first one's.
    EXPECT_EQ(testing::read_file(folder.path() / "debug_log.txt"), line + line);
}

// Large inputs are made once per test program and shared.
class LargeInputTest : public FaultInjectionTest {
protected:
    // A pointer, so that the folder can go when the last of these tests is done and not only when
    // the program ends. Output still goes to each test's own folder.
    static inline testing::TempDir* shared = nullptr;

    static void SetUpTestSuite() { shared = new testing::TempDir; }

    // A skip in SetUp() keeps the test's body from running, so no large file is started on a disk
    // that is too small.
    void SetUp() override {
        // The inputs and the files written from them take about 1.5 GB.
        if (fs::space(shared->path()).available < 3'000'000'000u)
            GTEST_SKIP() << "needs 3 GB free in " << shared->path().parent_path();
    }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }

    // Every run wrote one complete file with `rows` rows besides the earlier one.
    void expect_complete_files(const fs::path& output, std::size_t rows) {
        for (const std::string& name : names_in(output)) {
            if (name == kEarlierName) continue;
            ASSERT_THAT(name, ::testing::MatchesRegex("consolidated_statement_[0-9]{8}_[0-9]{6}\\.csv"));
            const std::string contents = testing::read_file(output / name);
            // Searching backwards from position 0 tests the start of the text alone, without
            // scanning a file of this size.
            EXPECT_EQ(contents.rfind(kHeader, 0), 0u);
            EXPECT_EQ(contents.back(), '\n');
            // The header takes one line and each row one, so 40000 rows mean 40001 line ends; a
            // file cut short or with a row written twice fails here.
            EXPECT_EQ(static_cast<std::size_t>(std::count(contents.begin(), contents.end(), '\n')), rows + 1);
        }
        EXPECT_EQ(testing::read_file(output / kEarlierName), kEarlierContents);
    }
};

TEST_F(LargeInputTest, A200MegabyteExport) {
    const fs::path path = shared->path() / "large_export.csv";
    {
        std::ofstream out(path, std::ios::binary);
        // At about 55 bytes, 3650000 rows come to some 200750000 bytes, just above the 200000000
        // asked for below. Shorter rows would need a larger count.
        fixtures::write_ocbc_export(out, 3'650'000);  // about 55 bytes a row
    }
    ASSERT_GE(fs::file_size(path), 200'000'000u);
    const fs::path output = output_with_earlier_file(folder.path() / "program" / "Output");
    for (const Outcome& outcome : {run_through_cli({path.string()}, output), run_through_window({path.string()}, output)})
        EXPECT_EQ(outcome.kind, Outcome::written) << outcome;
    expect_complete_files(output, 3'650'000);
}

TEST_F(LargeInputTest, A2000PagePdf) {
    const fs::path path = shared->path() / "large_statement.pdf";
    const auto accounts = fixtures::synthetic_accounts(2000 * 20, {"SINGAPORE DOLLAR", "US DOLLAR"});
    const fixtures::SimplePdf pdf = fixtures::dbs_statement_pdf(accounts, 40);
    // How many pages 40000 entries fill depends on the builder's layout, so the size is checked
    // before the runs are taken as proof for 2000 pages.
    ASSERT_GE(pdf.page_count(), 2000u);
    pdf.save(path.string());
    const fs::path output = output_with_earlier_file(folder.path() / "program" / "Output");
    for (const Outcome& outcome : {run_through_cli({path.string()}, output), run_through_window({path.string()}, output)})
        EXPECT_EQ(outcome.kind, Outcome::written) << outcome;
    expect_complete_files(output, 2000 * 20);
}

}  // namespace
}  // namespace quillmere

int main(int argc, char** argv) {
    // Has to be set before QApplication is built, which picks its platform then; offscreen lets
    // the window tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets need an application object, and one serves all the tests, which is why the program
    // has a main() of its own.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
