#include "sources/pdf_pages.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "build_paths.h"
#include "core/child_process.h"
#include "core/platform.h"
#include "dbs_statement_builder.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class PdfPagesTest : public ::testing::Test {
protected:
    testing::TempDir folder;

    std::string statement(const std::string& name, int entries) {
        const std::string path = folder.file(name);
        fixtures::dbs_statement_pdf(
            fixtures::synthetic_accounts(entries, {"SINGAPORE DOLLAR", "US DOLLAR"}), 40)
            .save(path);
        return path;
    }

    // The pages are kept in the order the callback is called, so comparing two results also
    // compares their order.
    static std::vector<std::vector<std::string>> pages_of(const std::string& path,
                                                          const PdfReading& how) {
        std::vector<std::vector<std::string>> pages;
        read_pdf_pages(path, how, [&](std::vector<std::string>& lines) { pages.push_back(lines); });
        return pages;
    }

#ifdef _WIN32
    // A stand-in for the page reader: the helper program, which acts as its
    // name says.
    std::filesystem::path fake_reader(const std::string& name) {
        const std::filesystem::path path = folder.path() / (name + ".exe");
        // copy_file throws if the target exists, so within one test each name can be used once.
        std::filesystem::copy_file(testing::kFakeReaderPath, path);
        return path;
    }
#else
    // A stand-in for the page reader, as a shell script.
    std::filesystem::path fake_reader(const std::string& name, const std::string& script) {
        const std::string path = folder.write(name, "#!/bin/sh\n" + script + "\n");
        // A freshly written file is not executable; without this the script could not be started.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
#endif

    // A read that succeeds gives the text "no failure", which then shows up in the failed
    // comparison. Only runtime_error and what derives from it is caught here.
    static std::string failure_of(const std::string& path, const PdfReading& how) {
        try {
            pages_of(path, how);
        } catch (const std::runtime_error& failure) {
            return failure.what();
        }
        return "no failure";
    }
};

TEST_F(PdfPagesTest, WorkersGiveThePagesInOrderAsThisProcessReadsThem) {
    const std::string path = statement("long.pdf", 1200);
    const auto in_this_process = pages_of(path, {});
    // More than 25 pages leave several for each worker even when there are 7 of them.
    ASSERT_GT(in_this_process.size(), 25u);
    for (const unsigned workers : {1u, 2u, 3u, 7u}) {
        PdfReading how;
        how.worker_program = testing::kPageReaderPath;
        how.workers = workers;
        EXPECT_EQ(pages_of(path, how), in_this_process) << workers << " workers";
    }
}

TEST_F(PdfPagesTest, FailuresOfTheFileComeBackFromTheWorkers) {
    PdfReading how;
    how.worker_program = testing::kPageReaderPath;
    const std::string missing = folder.file("missing.pdf");
    EXPECT_EQ(failure_of(missing, how), "cannot open " + missing + ": No such file or directory");
    const std::string not_pdf = folder.write("notes.pdf", "just text");
    EXPECT_EQ(failure_of(not_pdf, how), "cannot open " + not_pdf + ": not a PDF file");
}

TEST_F(PdfPagesTest, AWorkerThatTakesTooLongIsStopped) {
    const std::string path = statement("a.pdf", 5);
    PdfReading how;
#ifdef _WIN32
    how.worker_program = fake_reader("stalls");
#else
    // exec puts sleep in the shell's place, so stopping the process stops the sleep too; otherwise
    // it could live on by itself for up to 600 s.
    how.worker_program = fake_reader("stalls", "exec sleep 600");
#endif
    how.time_limit = std::chrono::milliseconds(300);
    EXPECT_EQ(failure_of(path, how),
              "cannot read " + path + ": took longer than 0.3 s to read; the PDF may be malformed");
}

// Page readers run their OCR on one thread each through what they are given
// in their environment: it reaches them over this process's own.
TEST_F(PdfPagesTest, AProgramGetsTheEnvironmentGivenOverThisProcesssOwn) {
#ifdef _WIN32
    _putenv_s("QUILLMERE_PROBE", "mine");
    platform::ChildProcess child(fake_reader("prints-environment"), {}, {}, {"QUILLMERE_PROBE=given"});
#else
    setenv("QUILLMERE_PROBE", "mine", 1);
    platform::ChildProcess child(fake_reader("prints-environment", "exec env"), {}, {}, {"QUILLMERE_PROBE=given"});
#endif
    std::string output;
    char buffer[4096];
    // An empty result or a count of 0 ends the loop, and the optional is tested before it is
    // dereferenced. One read may bring only part of the output, so the pieces are joined before
    // they are searched.
    for (std::optional<std::size_t> got; (got = child.read(buffer, sizeof buffer, std::chrono::seconds(10))) && *got != 0;)
        output.append(buffer, *got);
    EXPECT_EQ(child.wait(), "");
    EXPECT_THAT(output, HasSubstr("QUILLMERE_PROBE=given"));
    // An environment can hold a name twice, so finding the given value does not prove that the old
    // one is gone.
    EXPECT_THAT(output, ::testing::Not(HasSubstr("QUILLMERE_PROBE=mine")));
    EXPECT_THAT(output, HasSubstr("PATH="));  // the rest of this process's environment
}

TEST_F(PdfPagesTest, AWorkerThatStopsUnexpectedlyFailsTheFile) {
    const std::string path = statement("a.pdf", 5);
    struct Case {
        std::string behaviour;  // the fake reader's name on Windows, its script elsewhere
        std::string reason;
    };
    // In the shell scripts $$ is the shell's own process id, so the first one kills itself. An
    // exit status of 0 is a failure too when no pages were delivered.
    const Case cases[] = {
#ifdef _WIN32
        {"crashes", "the PDF reader stopped unexpectedly (exception 0xC0000005)"},
        {"exits-0", "the PDF reader stopped unexpectedly (without a word)"},
        {"exits-7", "the PDF reader stopped unexpectedly (exit status 7)"},
        {"writes-garbage", "the PDF reader wrote what it should not"},
#else
        {"kill -SEGV $$", "the PDF reader stopped unexpectedly (signal 11 (Segmentation fault))"},
        {"exit 0", "the PDF reader stopped unexpectedly (without a word)"},
        {"exit 7", "the PDF reader stopped unexpectedly (exit status 7)"},
        {"printf 'Z'", "the PDF reader wrote what it should not"},
#endif
    };
#ifndef _WIN32
    int n = 0;
#endif
    for (const Case& c : cases) {
        PdfReading how;
#ifdef _WIN32
        how.worker_program = fake_reader(c.behaviour);
#else
        how.worker_program = fake_reader("reader" + std::to_string(++n), c.behaviour);
#endif
        EXPECT_THAT(failure_of(path, how), StartsWith("cannot read " + path + ": " + c.reason)) << c.behaviour;
    }
    PdfReading how;
    how.worker_program = folder.file("no-such-program");
    EXPECT_THAT(failure_of(path, how), StartsWith("cannot read " + path + ": cannot start the PDF reader"));
}

TEST_F(PdfPagesTest, ALockedFileOpensWithItsPasswordAskedForAtMostTwice) {
    const std::string plain = statement("plain.pdf", 30);
    const std::string locked = folder.file("locked.pdf");
    // Locks a copy with the user password "secret" and the owner password "owner". A status other
    // than 0, as when qpdf is not installed, skips the test.
    if (std::system(("qpdf --encrypt secret owner 256 -- '" + plain + "' '" + locked + "'").c_str()) != 0)
        GTEST_SKIP() << "qpdf is needed to lock a PDF";
    const auto lines = pages_of(plain, {});
    for (const bool in_workers : {false, true}) {
        PdfReading how;
        if (in_workers) how.worker_program = testing::kPageReaderPath;
        std::vector<bool> asked;
        std::deque<std::optional<std::string>> answers;
        how.ask_password = [&](const std::string& path, bool after_wrong_one) {
            EXPECT_EQ(path, locked);
            asked.push_back(after_wrong_one);
            // There must be an answer queued for each prompt, as front() on an empty deque is
            // undefined.
            std::optional<std::string> answer = answers.front();
            answers.pop_front();
            return answer;
        };
        answers = {"wrong", "secret"};
        EXPECT_EQ(pages_of(locked, how), lines) << in_workers;
        EXPECT_EQ(asked, (std::vector<bool>{false, true}));

        asked.clear();
        // The third answer would open the file, so a third prompt would show up as "no failure"
        // here.
        answers = {"wrong", "still wrong", "secret"};
        EXPECT_EQ(failure_of(locked, how), "cannot open " + locked +
                                               ": the PDF file is protected by a password (the "
                                               "password given does not open it)");
        EXPECT_EQ(asked.size(), 2u);

        // Assigning also drops the "secret" left over from the case before. Cancelling has a
        // reason of its own, apart from that of a wrong password.
        answers = {std::nullopt};  // the person cancelled the prompt
        EXPECT_EQ(failure_of(locked, how), "no password given");

        // With no one to ask, the password set beforehand has to open the file by itself.
        how.ask_password = nullptr;
        how.password = "secret";
        EXPECT_EQ(pages_of(locked, how), lines);
    }
}

}  // namespace
}  // namespace quillmere
