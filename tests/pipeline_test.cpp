// The streaming run against the files the program wrote before rows were
// streamed: generated statements and exports, run through the real
// quillmere-cli, must give those files to the byte. They are kept here as
// SHA-256 digests, taken from that earlier program's output.
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "dbs_statement_builder.h"
#include "ocbc_export_builder.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

std::string sha256_of(const fs::path& file) {
    std::string digest;
    std::FILE* pipe = popen(("sha256sum '" + file.string() + "'").c_str(), "r");
    if (pipe == nullptr) return "sha256sum did not start";
    char buffer[65];
    if (std::fgets(buffer, sizeof buffer, pipe) != nullptr) digest = buffer;
    pclose(pipe);
    return digest;
}

TEST(StreamingRun, GivesTheFilesOfTheEarlierProgramToTheByte) {
#ifdef _WIN32
    GTEST_SKIP() << "the digests are of files with LF line ends";
#else
    if (std::system("command -v sha256sum >/dev/null") != 0) GTEST_SKIP() << "needs sha256sum";
    const std::pair<unsigned, const char*> expected[] = {
        {1, "dac5be8dd24639b6dfdfe284f3c3aae4ad688cfb22e4de26b92c69173486c900"},
        {2, "13730aa873046aa5cb79c37b0a1b36015523a9ef79668ffc5bbdd386f79b94bf"},
        {3, "c2e549fc255e27d1c05686abe5fa06e649e5862967696dc4587685d491c82961"},
    };
    const testing::TempDir folder;
    for (const auto& [seed, digest] : expected) {
        const std::string suffix = "_" + std::to_string(seed);
        const std::string pdf = folder.file("statement" + suffix + ".pdf");
        fixtures::dbs_statement_pdf(
            fixtures::synthetic_accounts(600, {"SINGAPORE DOLLAR", "US DOLLAR", "AUSTRALIAN DOLLAR"}, seed), 40)
            .save(pdf);
        const std::string csv = folder.write("export" + suffix + ".csv", fixtures::ocbc_export(3000, seed));
        const fs::path output = folder.path() / ("Output" + suffix);
        const std::string command = std::string("'") + QUILLMERE_CLI_PATH + "' --output-dir '" +
                                    output.string() + "' '" + pdf + "' '" + csv + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const fs::path written = fs::directory_iterator(output)->path();
        EXPECT_EQ(sha256_of(written), digest) << "seed " << seed;
    }
#endif
}

}  // namespace
}  // namespace quillmere
