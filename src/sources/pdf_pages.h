#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// How the pages of a statement PDF are read. poppler parses files from
// outside and a malformed one can make it loop or crash; in worker processes
// that costs only the file, with a message, and a time limit can be held.
struct PdfReading {
    // The page reader program (quillmere-page-reader); empty reads them in
    // this process, without a limit.
    std::filesystem::path worker_program;
    // Worker processes; 0 takes one per hardware thread.
    unsigned workers = 0;
    // For the whole file; 0 is no limit.
    std::chrono::milliseconds time_limit = std::chrono::seconds(60);
    // For a locked PDF: the password to try first, and whom to ask when there
    // is none or it is wrong (the file, and whether a password was wrong).
    // An answer of nothing gives up. Passwords reach a page reader through
    // its standard input, never its command line.
    std::optional<std::string> password;
    std::function<std::optional<std::string>(const std::string& path, bool after_wrong_one)>
        ask_password;
    // Asked for between pages and while waiting for page readers: reading
    // ends with RunCancelled, the readers stopped.
    std::stop_token stop;
    // Told, on the thread that reads the file, when a page with no text
    // starts to be read from its picture: its number (from 1) and the
    // file's page count.
    std::function<void(int page, int pages)> on_picture_page;
    // The picture reader (quillmere-picture-reader) that pages read in this
    // process go to; empty takes the one beside this program. Page readers
    // take the one beside themselves.
    std::filesystem::path picture_reader;
};

// The person asked for a locked file's password cancelled the prompt.
class PdfPasswordNotGiven : public std::runtime_error {
public:
    PdfPasswordNotGiven() : std::runtime_error("no password given") {}
};

// Hands the text lines of each page of the PDF at `path` to `on_page`, in
// page order; a page with no text of its own is read from its picture. Throws std::runtime_error naming the file when it cannot be
// read, when a worker stops unexpectedly or when the time limit runs out,
// and PdfPasswordNeeded when it is locked and no password given opens it
// (asking at most twice), PdfPasswordNotGiven when the person asked gave
// none, RunCancelled when `how.stop` asks for it.
void read_pdf_pages(const std::string& path, const PdfReading& how,
                    const std::function<void(std::vector<std::string>& lines)>& on_page);

// A page reader: `arguments` are those after the program's name (the file,
// this worker's number, the number of workers, and "password" when a
// password follows on `in`, one line). Writes the pages it reads, or why it
// cannot, to `out`; gives the exit status.
int run_pdf_page_worker(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* in);

// The picture reader that sits beside `program` in a build and in every
// installed layout.
std::filesystem::path picture_reader_beside(const std::filesystem::path& program);

}  // namespace quillmere
