// What only Windows has: the ANSI code page and CR LF of the debug log,
// UTF-16 file names through the whole run, MoveFileExW's refusal to replace
// a file, and the Documents known folder. The writer's table of taken names
// (consolidated_file_test) runs here too, on MoveFileExW.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "build_paths.h"
#include "cli/cli.h"
#include "cli_program.h"
#include "core/platform.h"
#include "core/windows_text.h"
#include "dbs_statement_builder.h"
#include "ocbc_export_builder.h"
#include "parsers/debug_log.h"
#include "run/consolidation.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::read_file;

fs::path utf8_path(const std::string& utf8) { return platform::path_from_utf8(utf8); }

void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

class WindowsTest : public ::testing::Test {
protected:
    testing::TempDir folder;
    testing::WorkingDirectory in_folder{folder.path()};
};

TEST_F(WindowsTest, TheDebugLogIsInTheAnsiCodePageWithCrLfLineEnds) {
    if (GetACP() != 1252) GTEST_SKIP() << "expects code page 1252, this system has " << GetACP();
    // e acute and the em dash are in code page 1252; the rupee sign and the
    // CJK character are not, and become "?" instead of failing the run.
    append_debug_log("caf\xC3\xA9 \xE2\x80\x94 \xE2\x82\xB9 \xE6\x9D\xB1", "a.csv");
    append_debug_log("second", "a.csv");
    EXPECT_EQ(read_file(folder.path() / "debug_log.txt"), "caf\xE9 \x97 ? ?\r\nsecond\r\n");
}

TEST_F(WindowsTest, FileNamesOutsideTheCodePageGoThroughTheWholeRun) {
    const fs::path statements = folder.path() / utf8_path("Ausz\xC3\xBCge \xE6\x9D\xB1\xE4\xBA\xAC");
    fs::create_directory(statements);
    const fs::path export_csv = statements / utf8_path("ocbc_\xD1\x91\xD0\xB6.csv");
    write_bytes(export_csv, fixtures::ocbc_export(5, 1));
    const fs::path statement_pdf = statements / utf8_path("dbs_M\xC3\xBCnchen \xE2\x82\xB9.pdf");
    fixtures::dbs_statement_pdf(fixtures::synthetic_accounts(4, {"SINGAPORE DOLLAR"}, 1)).save(
        folder.file("ascii.pdf"));
    fs::rename(folder.path() / "ascii.pdf", statement_pdf);
    const fs::path broken_csv = statements / utf8_path("kaputt_\xD0\xB6.csv");
    write_bytes(broken_csv, "no header here\n");
    const fs::path output = folder.path() / utf8_path("Ausgabe \xC3\xBC \xE6\x9D\xB1");

    ASSERT_EQ(testing::run_cli_program_quietly({"--output-dir", output, statement_pdf, export_csv, broken_csv}), 0);

    const std::vector<fs::path> written(fs::directory_iterator(output), {});
    ASSERT_EQ(written.size(), 1u);
    const std::string contents = read_file(written[0]);
    EXPECT_THAT(contents, HasSubstr("\r\nocbc_\xD1\x91\xD0\xB6.csv,"));
    EXPECT_THAT(contents, HasSubstr("\r\ndbs_M\xC3\xBCnchen \xE2\x82\xB9.pdf,"));
    if (GetACP() == 1252) {
        EXPECT_THAT(read_file(folder.path() / "debug_log.txt"),
                    HasSubstr("Header not found in " + platform::utf8_from_path(statements.parent_path()) +
                              "\\Ausz\xFCge ??\\kaputt_?.csv\r\n"));
    }
}

TEST_F(WindowsTest, RenamingNeverReplacesATakenName) {
    const fs::path ours = folder.path() / "ours.partial";
    const fs::path taken = folder.path() / "taken.csv";
    write_bytes(ours, "ours");
    write_bytes(taken, "theirs");
    EXPECT_FALSE(platform::rename_unless_taken(ours, taken));
    EXPECT_EQ(read_file(taken), "theirs");
    EXPECT_EQ(read_file(ours), "ours");
    EXPECT_TRUE(platform::rename_unless_taken(ours, folder.path() / "free.csv"));
    EXPECT_EQ(read_file(folder.path() / "free.csv"), "ours");
    EXPECT_FALSE(fs::exists(ours));
}

// "/version" can name a file from the root of the drive; on Windows CLI11
// would otherwise take it for --version.
TEST_F(WindowsTest, AnArgumentStartingWithASlashIsAFileNotAnOption) {
    std::ostringstream out, err;
    EXPECT_EQ(run_cli({"--output-dir", folder.file("Output"), "/version"}, out, err, {}), kCliNoTransactions);
    EXPECT_EQ(out.str(), "");
    EXPECT_THAT(err.str(), HasSubstr("/version"));
}

// A folder where this user may not create anything, or nothing when there
// is none to be found.
std::optional<fs::path> folder_refusing_writes() {
    std::vector<fs::path> candidates = {"Z:\\sys\\fs"};  // Linux's sysfs under Wine
    if (const char* system_root = std::getenv("SystemRoot")) candidates.push_back(fs::path(system_root) / "System32");
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        const fs::path probe = candidate / "quillmere-probe";
        if (fs::create_directory(probe, error)) {
            fs::remove(probe, error);
        } else if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
            return candidate;
        }
    }
    return std::nullopt;
}

TEST_F(WindowsTest, AnOutputFolderOutOfReachGivesWayToTheDocumentsFolder) {
    wchar_t personal[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, personal), S_OK);
    EXPECT_EQ(platform::documents_directory(), fs::path(personal));
    EXPECT_EQ(fallback_output_dir(), fs::path(personal) / "Quillmere Output");

    const std::optional<fs::path> refused = folder_refusing_writes();
    if (!refused) GTEST_SKIP() << "no folder here refuses this user's writes";
    const std::string csv = folder.write("export.csv", fixtures::ocbc_export(20, 4));
    std::ostringstream out, err;
    ASSERT_EQ(run_cli({"--quiet", csv}, out, err, *refused / "Output"), kCliWritten) << err.str();
    const fs::path written = platform::path_from_utf8(out.str().substr(0, out.str().find('\n')));
    EXPECT_EQ(written.parent_path(), fallback_output_dir());
    EXPECT_THAT(err.str(), HasSubstr("the file went to " + platform::utf8_from_path(fallback_output_dir())));
    EXPECT_THAT(read_file(written), Not(HasSubstr("\n\n")));
    std::error_code ignored;
    fs::remove(written, ignored);
    fs::remove(fallback_output_dir(), ignored);  // only when nothing else is in it
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// What Explorer shows of the program: its icon and its version.
TEST(WindowsConsoleTest, TextGoesToTheConsoleAsUtf16WithNoCharacterSplit) {
    std::vector<std::wstring> writes;
    platform::Utf16Buffer buffer([&writes](std::wstring_view text) { writes.emplace_back(text); });
    std::ostream out(&buffer);
    const std::string tick = "\xE2\x9C\x93";  // ✓
    // A character cut between two writes waits for its last byte.
    out << "a.pdf: 2 rows " << tick.substr(0, 2);
    out.flush();
    out << tick.substr(2) << "\n";
    out << "caf\xC3\xA9";
    out.flush();
    EXPECT_EQ(writes, (std::vector<std::wstring>{L"a.pdf: 2 rows ", L"\u2713\n", L"caf\u00E9"}));
}

TEST(WindowsProgramTest, TheProgramCarriesItsIconAndVersion) {
    const std::wstring program = std::filesystem::path(testing::kCliPath).wstring();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, info.data()));
    const auto value = [&](const wchar_t* name) {
        wchar_t* text = nullptr;
        UINT length = 0;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &length)) return std::wstring();
        return std::wstring(text, length > 0 ? length - 1 : 0);
    };
    EXPECT_EQ(value(L"ProductName"), L"Quillmere");
    EXPECT_EQ(value(L"OriginalFilename"), L"quillmere-cli.exe");
    const std::string version = QUILLMERE_VERSION;
    EXPECT_EQ(value(L"ProductVersion"), std::wstring(version.begin(), version.end()));

    EXPECT_EQ(ExtractIconExW(program.c_str(), -1, nullptr, nullptr, 0), 1u);
}

}  // namespace
}  // namespace quillmere
