#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// How the pages of a statement PDF are read. poppler parses files from
// outside and a malformed one can make it loop or crash; in worker processes
// that costs only the file, with a message, and a time limit can be held.
struct PdfReading {
    // A program that reads pages when started with kPdfWorkerArgument (the
    // program itself); empty reads them in this process, without a limit.
    std::filesystem::path worker_program;
    // Worker processes; 0 takes one per hardware thread.
    unsigned workers = 0;
    // For the whole file; 0 is no limit.
    std::chrono::milliseconds time_limit = std::chrono::seconds(60);
};

// The hidden first argument that starts a program as a page reader.
inline constexpr std::string_view kPdfWorkerArgument = "--read-pdf-pages";

// Hands the text lines of each page of the PDF at `path` to `on_page`, in
// page order. Throws std::runtime_error naming the file when it cannot be
// read, when a worker stops unexpectedly or when the time limit runs out.
void read_pdf_pages(const std::string& path, const PdfReading& how,
                    const std::function<void(std::vector<std::string>& lines)>& on_page);

// A page reader: `arguments` are those after kPdfWorkerArgument (the file,
// this worker's number and the number of workers). Writes the pages it
// reads, or why it cannot, to `out`; gives the exit status.
int run_pdf_page_worker(const std::vector<std::string>& arguments, std::FILE* out);

}  // namespace quillmere
