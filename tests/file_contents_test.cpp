// The bytes of a file held while it is looked at, as the Rows tab holds the
// consolidated file: the file itself must stay free to be renamed or
// removed, which Windows refuses for a file that is open or mapped.
#include <filesystem>
#include <system_error>

#include <gtest/gtest.h>

#include "core/platform.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

TEST(FileContents, HoldsTheBytesWhileTheFileIsRenamedAndRemoved) {
    testing::TempDir folder;
    const std::filesystem::path file = folder.write("rows.csv", "a,b\r\n1,2\r\n");
    const platform::FileContents contents(file);
    EXPECT_EQ(contents.bytes(), "a,b\r\n1,2\r\n");
    const std::filesystem::path moved = folder.path() / "moved.csv";
    std::filesystem::rename(file, moved);
    std::filesystem::remove(moved);
    EXPECT_FALSE(std::filesystem::exists(moved));
    EXPECT_EQ(contents.bytes(), "a,b\r\n1,2\r\n");
}

TEST(FileContents, AnEmptyFileHasNoBytes) {
    testing::TempDir folder;
    EXPECT_EQ(platform::FileContents(folder.write("empty.csv", "")).bytes(), "");
}

TEST(FileContents, RefusesWhatIsNoFile) {
    testing::TempDir folder;
    EXPECT_THROW(platform::FileContents{folder.path()}, platform::NotARegularFile);
    EXPECT_THROW(platform::FileContents{folder.path() / "missing.csv"}, std::system_error);
}

}  // namespace
}  // namespace quillmere
