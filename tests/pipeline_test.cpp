// The streaming run against the files the program wrote before rows were
// streamed: generated statements and exports, run through the real
// quillmere-cli, must give those files to the byte. They are kept here as
// SHA-256 digests, taken from that earlier program's output. The Windows
// program's files must be the same once their CR LF line ends are LF.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <bcrypt.h>
#endif

#include <gtest/gtest.h>

#include "cli_program.h"
#include "dbs_statement_builder.h"
#include "ocbc_export_builder.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32

// The digest of the file with each CR LF made LF; "lone LF" when a line
// does not end in CR LF.
std::string sha256_of(const fs::path& file) {
    std::string text = testing::read_file(file);
    std::string with_lf;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return "lone LF";
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        with_lf += text[i];
    }
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
        return "no SHA-256";
    unsigned char digest[32];
    const auto status = BCryptHash(algorithm, nullptr, 0, reinterpret_cast<PUCHAR>(with_lf.data()),
                                   static_cast<ULONG>(with_lf.size()), digest, sizeof digest);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    if (status != 0) return "SHA-256 failed";
    std::string hex;
    for (const unsigned char byte : digest) {
        constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

#else

std::string sha256_of(const fs::path& file) {
    std::string digest;
    std::FILE* pipe = popen(("sha256sum '" + file.string() + "'").c_str(), "r");
    if (pipe == nullptr) return "sha256sum did not start";
    char buffer[65];
    if (std::fgets(buffer, sizeof buffer, pipe) != nullptr) digest = buffer;
    pclose(pipe);
    return digest;
}

#endif

TEST(StreamingRun, GivesTheFilesOfTheEarlierProgramToTheByte) {
#ifndef _WIN32
    if (std::system("command -v sha256sum >/dev/null") != 0) GTEST_SKIP() << "needs sha256sum";
#endif
    const std::pair<unsigned, const char*> expected[] = {
        {1, "dac5be8dd24639b6dfdfe284f3c3aae4ad688cfb22e4de26b92c69173486c900"},
        {2, "13730aa873046aa5cb79c37b0a1b36015523a9ef79668ffc5bbdd386f79b94bf"},
        {3, "c2e549fc255e27d1c05686abe5fa06e649e5862967696dc4587685d491c82961"},
    };
    const testing::TempDir folder;
    for (const auto& [seed, digest] : expected) {
        std::string suffix = "_";  // appended, as "_" + to_string() trips GCC 12's -Wrestrict at -O3
        suffix += std::to_string(seed);
        const std::string pdf = folder.file("statement" + suffix + ".pdf");
        fixtures::dbs_statement_pdf(
            fixtures::synthetic_accounts(600, {"SINGAPORE DOLLAR", "US DOLLAR", "AUSTRALIAN DOLLAR"}, seed), 40)
            .save(pdf);
        const std::string csv = folder.write("export" + suffix + ".csv", fixtures::ocbc_export(3000, seed));
        const fs::path output = folder.path() / ("Output" + suffix);
        ASSERT_EQ(testing::run_cli_program_quietly({"--output-dir", output, pdf, csv}), 0) << "seed " << seed;
        const fs::path written = fs::directory_iterator(output)->path();
        EXPECT_EQ(sha256_of(written), digest) << "seed " << seed;
    }
}

}  // namespace
}  // namespace quillmere
