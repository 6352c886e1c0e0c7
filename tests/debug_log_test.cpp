#include "parsers/debug_log.h"

#include <filesystem>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "temp_dir.h"

namespace quillmere {
namespace {

using testing::read_file;
using ::testing::HasSubstr;

class DebugLogTest : public ::testing::Test {
protected:
    testing::TempDir folder;
    testing::WorkingDirectory in_folder{folder.path()};
};

TEST_F(DebugLogTest, AppendsOneLinePerCallAndKeepsEarlierLines) {
    append_debug_log("first");
    append_debug_log("first");
    append_debug_log("");
    EXPECT_EQ(read_file(folder.path() / "debug_log.txt"), "first\nfirst\n\n");
}

TEST_F(DebugLogTest, ReplacesWhatTheEncodingCannotHoldInsteadOfFailing) {
    append_debug_log("caf\xC3\xA9 \xFF end");
    EXPECT_EQ(read_file(folder.path() / "debug_log.txt"), "caf\xC3\xA9 \xEF\xBF\xBD end\n");
}

TEST_F(DebugLogTest, FailsWithTheReasonWhenTheLogCannotBeWritten) {
    std::filesystem::create_directory(folder.path() / "debug_log.txt");
    try {
        append_debug_log("lost");
        FAIL() << "expected a failure";
    } catch (const std::runtime_error& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("cannot write debug_log.txt: Is a directory"));
    }
}

}  // namespace
}  // namespace quillmere
