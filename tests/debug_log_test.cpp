#include "parsers/debug_log.h"

#include "core/platform.h"

#include <filesystem>
#include <stdexcept>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "temp_dir.h"

namespace quillmere {
namespace {

using testing::read_file;
using testing::read_text_file;
using testing::with_native_line_ends;
using ::testing::HasSubstr;

class DebugLogTest : public ::testing::Test {
protected:
    testing::TempDir folder;
    testing::WorkingDirectory in_folder{folder.path()};
};

TEST_F(DebugLogTest, AppendsOneLinePerCallAndKeepsEarlierLines) {
    append_debug_log("first", "a.csv");
    append_debug_log("first", "a.csv");
    append_debug_log("", "a.csv");
    EXPECT_EQ(read_file(folder.path() / "debug_log.txt"), with_native_line_ends("first\nfirst\n\n"));
}

TEST_F(DebugLogTest, ReplacesWhatTheEncodingCannotHoldInsteadOfFailing) {
    append_debug_log("caf\xC3\xA9 \xFF end", "a.csv");
    // The byte that is no UTF-8 is replaced first; Windows then writes what
    // is left in its ANSI code page.
    EXPECT_EQ(read_text_file(folder.path() / "debug_log.txt"),
              platform::to_default_encoding("caf\xC3\xA9 \xEF\xBF\xBD end") + "\n");
}

// A file name can hold any byte but "/" and NUL; none of them may start a
// line of the log or leave it with bytes that are not UTF-8.
TEST_F(DebugLogTest, ControlCharactersOfFileNamesStayInsideTheirLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"Header not found in /a/x\nfake line.csv", "Header not found in /a/x\\nfake line.csv"},
        {"in /a/cr\rtab\t.csv", "in /a/cr\\rtab\\t.csv"},
        {std::string("in /a/\x01\x1b[31m\x7f.csv"), "in /a/\\x01\\x1b[31m\\x7f.csv"},
        {"in /a/back\\slash.csv", "in /a/back\\slash.csv"},
        {"in /a/\xE9t\xE9.csv", "in /a/\xEF\xBF\xBDt\xEF\xBF\xBD.csv"},
    };
    std::string expected;
    for (const auto& [text, line] : cases) {
        append_debug_log(text, "a.csv");
        expected += line + "\n";
    }
    EXPECT_EQ(read_text_file(folder.path() / "debug_log.txt"), platform::to_default_encoding(expected));
}

TEST_F(DebugLogTest, FailsWithTheReasonWhenTheLogCannotBeWritten) {
    std::filesystem::create_directory(folder.path() / "debug_log.txt");
    try {
        append_debug_log("lost", "/in/x\ny.pdf");
        FAIL() << "expected a failure";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "cannot write debug_log.txt: Is a directory "
                                     "(while noting a problem with /in/x\\ny.pdf)");
    }
}

TEST_F(DebugLogTest, ALogThatIsAFifoIsRefusedWithoutWaiting) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no FIFOs in the file system";
#else
    ASSERT_EQ(mkfifo((folder.path() / "debug_log.txt").c_str(), 0600), 0);
    try {
        append_debug_log("lost", "export.csv");
        FAIL() << "expected a failure";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "cannot write debug_log.txt: it is not a regular file "
                                     "(while noting a problem with export.csv)");
    }
#endif
}

// As the window started from the menu keeps it: beside the output, made
// when needed, or in the fallback folder when the output's cannot be made.
TEST_F(DebugLogTest, CanBeKeptInAFolderOfItsOwnOrItsFallback) {
    const std::filesystem::path output = folder.path() / "program" / "Output";
    const std::filesystem::path documents = folder.path() / "Documents" / "Quillmere Output";
    keep_debug_log_in(output, documents);
    append_debug_log("beside the output", "a.csv");
    const std::string blocker = folder.write("blocker", "a file where a folder would go");
    keep_debug_log_in(std::filesystem::path(blocker) / "Output", documents);
    append_debug_log("in the fallback", "b.csv");
    keep_debug_log_in({}, std::nullopt);
    EXPECT_EQ(read_file(output / "debug_log.txt"), with_native_line_ends("beside the output\n"));
    EXPECT_EQ(read_file(documents / "debug_log.txt"), with_native_line_ends("in the fallback\n"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "debug_log.txt"));
}

}  // namespace
}  // namespace quillmere
