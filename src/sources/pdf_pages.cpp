/*
 * Reads a PDF into lines of text and hands them to a callback in page order, either in the calling
 * process or spread over child processes. Each child opens the whole file itself and sends frames
 * on its output: the page count, then its share of the pages, then a closing frame. The parent
 * collects the frames from whichever child has output and holds back pages that arrive early. Both
 * ways share one step for a page, which takes its own text or starts another program to read its
 * picture. A locked file ends a try with PdfPasswordNeeded, and the outermost loop asks for a
 * password and starts over.
 */
#include "sources/pdf_pages.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "core/cancellation.h"
#include "core/child_process.h"
#include "core/platform.h"
#include "sources/page_frames.h"
#include "sources/pdf_text.h"
#include "sources/picture_words.h"

namespace quillmere {
namespace {

// A picture reader reads on one core: the OCR library's own threads, a set
// for each reader beside the others, would outnumber the cores and wait on
// one another (a fourth of the pages a second on two cores).
constexpr const char* kOneThread = "OMP_THREAD_LIMIT=1";

// Writes a limit without needless zeros: 60000 ms gives "60 s", 1500 ms gives "1.5 s".
std::string seconds_text(std::chrono::milliseconds limit) {
    const auto milliseconds = limit.count();
    std::string text = std::to_string(milliseconds / 1000);
    if (milliseconds % 1000 != 0) {
        // Adding 1000 keeps the leading zeros: 50 becomes "1050", then "050", then "05", so 1050
        // ms reads "1.05 s". The remainder is not zero here, so the trimming loop stops at a
        // digit.
        std::string fraction = std::to_string(1000 + milliseconds % 1000).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return text + " s";
}

// The lines the picture reader `program` reads from page `index` of the
// PDF at `path`. It is a program of its own, so that only the processes
// that read pictures load the OCR library.
std::vector<std::string> lines_read_from_picture(const std::filesystem::path& program, const std::string& path,
                                                 int index, const std::optional<std::string>& password,
                                                 const std::stop_token& stop) {
    // Throws on every call, so the code after a failed start below never runs with an empty
    // `reader`.
    const auto fail = [&](const std::string& reason) -> void {
        throw std::runtime_error("cannot read page " + std::to_string(index + 1) + " of " + path +
                                 " from its picture: " + reason);
    };
    std::vector<std::string> arguments = {path, std::to_string(index)};
    if (password) arguments.emplace_back("password");
    std::unique_ptr<platform::ChildProcess> reader;
    try {
        reader = std::make_unique<platform::ChildProcess>(program, arguments, password ? *password + "\n" : std::string(),
                                                          std::vector<std::string>{kOneThread});
    } catch (const std::system_error& failure) {
        fail("cannot start the picture reader " + platform::utf8_from_path(program.filename()) + " (" +
             failure.code().message() + ")");
    }
    FrameReader frames;
    char buffer[65536];
    // Each read waits at most 100 ms, so a request to cancel is seen even while the reader is busy
    // and silent. No time limit is kept here; only the stop token, the reader's output or its end
    // leaves the loop.
    for (;;) {
        throw_if_cancelled(stop);
        const auto got = reader->read(buffer, sizeof buffer, std::chrono::milliseconds(100));
        if (!got) continue;
        if (*got == 0) {
            const std::string ending = reader->wait();
            fail("the picture reader stopped unexpectedly (" + (ending.empty() ? std::string("without a word") : ending) +
                 ")");
        }
        frames.add(buffer, *got);
        // One read may bring only part of a frame. A kind of 0 means that no whole frame is there
        // yet, and the loop goes back for more bytes.
        char kind = 0;
        try {
            kind = frames.next();
        } catch (const std::runtime_error& failure) {
            fail(failure.what());
        }
        // Messages the reader sends are passed on as they stand, without the prefix that `fail`
        // adds. A locked file keeps its own exception type, so that read_pdf_pages() can still ask
        // for a password.
        if (kind == kError) throw std::runtime_error(frames.message());
        if (kind == kLocked) throw PdfPasswordNeeded(frames.message());
        if (kind == kPage) return std::move(frames.lines());
        if (kind != 0) fail("the picture reader wrote what it should not");
    }
}

// The lines of page `index`: its text, or what its picture reads as when it
// has none, read by `picture_reader`; `reading_picture` is told before.
std::vector<std::string> lines_of_page(const PdfTextLines& document, int index,
                                       const std::optional<std::string>& password,
                                       const std::filesystem::path& picture_reader, const std::stop_token& stop,
                                       const std::function<void()>& reading_picture) {
    std::vector<PlacedWord> words = document.placed_words(index);
    // The words of a picture page are dropped, not joined to what the picture reader finds, so a
    // scanner's caption in the text layer is not given twice.
    if (!document.is_picture_page(index, words)) return assemble_lines(std::move(words));
    reading_picture();
    return lines_read_from_picture(picture_reader, document.name(), index, password, stop);
}

// Opens the document once for all pages, so a file that is locked or damaged on opening throws
// before `on_page` has been called. `how.time_limit` is not looked at here.
void read_in_this_process(const std::string& path, const PdfReading& how, const std::optional<std::string>& password,
                          const std::function<void(std::vector<std::string>&)>& on_page) {
    const PdfTextLines document(path, password);
    const std::filesystem::path picture_reader =
        how.picture_reader.empty() ? picture_reader_beside(platform::executable_path()) : how.picture_reader;
    for (int page = 0; page < document.page_count(); ++page) {
        throw_if_cancelled(how.stop);
        std::vector<std::string> lines = lines_of_page(document, page, password, picture_reader, how.stop, [&] {
            if (how.on_picture_page) how.on_picture_page(page + 1, document.page_count());
        });
        on_page(lines);
    }
}

// The pages read by worker processes, each taking every n-th page, put back
// in page order as they arrive.
void read_in_workers(const std::string& path, const PdfReading& how,
                     const std::optional<std::string>& password,
                     const std::function<void(std::vector<std::string>&)>& on_page) {
    const auto fail = [&](const std::string& reason) -> void {
        throw std::runtime_error("cannot read " + path + ": " + reason);
    };
    // hardware_concurrency() may give 0 when the number is not known, hence at least one worker.
    // More workers than pages do no harm: one whose number lies past the last page sends just the
    // page count and the closing frame.
    const unsigned count =
        how.workers != 0 ? how.workers : std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::unique_ptr<platform::ChildProcess>> workers;
    // One for each worker, because a read can end in the middle of a frame and the rest must join
    // the bytes of the same worker.
    std::vector<FrameReader> frames(count);
    try {
        for (unsigned i = 0; i < count; ++i) {
            std::vector<std::string> arguments = {path, std::to_string(i), std::to_string(count)};
            if (password) arguments.emplace_back("password");
            workers.push_back(std::make_unique<platform::ChildProcess>(
                how.worker_program, arguments, password ? *password + "\n" : std::string()));
        }
    } catch (const std::system_error& failure) {
        fail("cannot start the PDF reader (" + failure.code().message() + ")");
    }

    using Clock = std::chrono::steady_clock;
    const bool limited = how.time_limit.count() > 0;
    // The time starts once the workers have been started, and anew for each password tried, so
    // waiting for the person to answer does not use it up.
    const Clock::time_point deadline = Clock::now() + how.time_limit;
    // Holds indexes into `workers` and `frames`, which keep their size, so that a worker that
    // finishes can be taken out without moving the others' places.
    std::vector<std::size_t> active(count);  // the workers still reading
    for (std::size_t i = 0; i < count; ++i) active[i] = i;
    std::optional<std::uint32_t> page_count;
    std::map<std::uint32_t, std::vector<std::string>> waiting;  // read, not yet handed on
    std::uint32_t next_page = 0;
    char buffer[65536];

    // How soon a request to cancel is seen while the readers are busy.
    const auto stop_check = std::chrono::milliseconds(100);
    while (!active.empty()) {
        throw_if_cancelled(how.stop);
        // A negative wait stands for no bound. With a stop token and 40 ms left the wait is 40 ms,
        // with 5 s left it is 100 ms; without a token it is all the time left.
        auto wait = how.stop.stop_possible() ? stop_check : std::chrono::milliseconds(-1);
        if (limited) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                fail("took longer than " + seconds_text(how.time_limit) +
                     " to read; the PDF may be malformed");
            }
            wait = wait.count() < 0 ? left : std::min(wait, left);
        }
        // Built in the order of `active`, so the position that wait_for_output() gives is valid in
        // both lists.
        std::vector<platform::ChildProcess*> polled;
        for (const std::size_t i : active) polled.push_back(workers[i].get());
        const auto ready = platform::ChildProcess::wait_for_output(polled, wait);
        if (!ready) continue;
        const std::size_t i = active[*ready];
        platform::ChildProcess& worker = *workers[i];
        const auto got = worker.read(buffer, sizeof buffer, std::chrono::milliseconds(0));
        if (!got) continue;
        if (*got == 0) {  // its output ended before it said it was done
            const std::string ending = worker.wait();
            fail("the PDF reader stopped unexpectedly (" +
                 (ending.empty() ? std::string("without a word") : ending) +
                 "); the PDF may be malformed");
        }
        frames[i].add(buffer, *got);
        bool done = false;
        // Puts the file's name on what a malformed frame throws. `fail` throws in turn, so the 0
        // after it is never taken for "no frame yet".
        const auto next_frame = [&]() -> char {
            try {
                return frames[i].next();
            } catch (const std::runtime_error& failure) {
                fail(failure.what());
                return 0;
            }
        };
        for (char kind = next_frame(); kind != 0; kind = next_frame()) {
            if (kind == kError) throw std::runtime_error(frames[i].message());
            if (kind == kLocked) throw PdfPasswordNeeded(frames[i].message());
            if (kind == kPageCount) page_count = frames[i].count();
            // A worker sends its page count before its first picture frame, so the total is known
            // by now. Frames number pages from 0, the callback from 1.
            if (kind == kPicture && how.on_picture_page && page_count)
                how.on_picture_page(static_cast<int>(frames[i].page()) + 1, static_cast<int>(*page_count));
            if (kind == kPage) waiting[frames[i].page()] = std::move(frames[i].lines());
            if (kind == kDone) done = true;
        }
        // Hands on pages only while the lowest one waiting is the next due. If page 1 arrives
        // before page 0 it stays; once page 0 is in, both go out and `next_page` is 2.
        for (auto first = waiting.begin(); first != waiting.end() && first->first == next_page;
             first = waiting.begin()) {
            on_page(first->second);
            waiting.erase(first);
            ++next_page;
        }
        // A worker must also end well after its closing frame. It then leaves `active`, or the end
        // of its output would be taken for a sudden stop.
        if (done) {
            const std::string ending = worker.wait();
            if (!ending.empty()) fail("the PDF reader stopped unexpectedly (" + ending + ")");
            active.erase(active.begin() + static_cast<std::ptrdiff_t>(*ready));
        }
    }
    // Catches a gap that no worker reported: with 5 pages and page 2 never sent, `next_page` stays
    // at 2 while pages 3 and 4 are still waiting. A document of 0 pages passes.
    if (!page_count || next_page != *page_count || !waiting.empty())
        fail("the PDF reader left out pages; the PDF may be malformed");
}

}  // namespace

void read_pdf_pages(const std::string& path, const PdfReading& how,
                    const std::function<void(std::vector<std::string>&)>& on_page) {
    std::optional<std::string> password = how.password;
    // Up to three tries with two questions between them: the password in `how`, or none, then each
    // answer. A try that fails on opening has handed on no page, so starting over repeats none.
    for (int asked = 0;; ++asked) {
        try {
            if (how.worker_program.empty()) {
                read_in_this_process(path, how, password, on_page);
            } else {
                read_in_workers(path, how, password, on_page);
            }
            return;
        } catch (const PdfPasswordNeeded&) {
            // One more try after a wrong password; nobody to ask, or no answer, ends it.
            if (!how.ask_password || asked == 2) throw;
            // The second argument is false when nothing has been tried yet, and true once a
            // password has failed.
            std::optional<std::string> answer = how.ask_password(path, password.has_value());
            // Comes before the look at the answer, so a run cancelled while the question was open
            // ends as cancelled, not as a password not given.
            throw_if_cancelled(how.stop);
            if (!answer) throw PdfPasswordNotGiven();
            password = std::move(answer);
        }
    }
}

// Gives 2 for arguments it cannot use and 1 when its output cannot be written. A PDF that cannot
// be read still gives 0 once the reason has been sent, since the parent learns of it from the
// frame.
int run_pdf_page_worker(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* in) {
    unsigned index = 0;
    unsigned count = 0;
    // from_chars stops at the first character that is no digit, so "3x" is refused because the end
    // is not reached.
    const auto read_number = [](const std::string& text, unsigned& value) {
        return std::from_chars(text.data(), text.data() + text.size(), value).ptr ==
               text.data() + text.size();
    };
    const bool with_password = arguments.size() == 4 && arguments[3] == "password";
    // `index >= count` also refuses a count of 0, with which the page loop below would step by 0
    // and never end.
    if ((arguments.size() != 3 && !with_password) || !read_number(arguments[1], index) ||
        !read_number(arguments[2], count) || index >= count) {
        return 2;
    }
    const std::optional<std::string> password = open_reader_streams(out, in, with_password);
    std::string frame;
    const auto send = [&] { return send_frame(frame, out); };
    try {
        const PdfTextLines document(arguments[0], password);
        frame += kPageCount;
        put_number(frame, static_cast<std::uint32_t>(document.page_count()));
        if (!send()) return 1;
        const std::filesystem::path picture_reader = picture_reader_beside(platform::executable_path());
        // With 3 workers and 8 pages, worker 0 reads pages 0, 3 and 6, worker 1 reads 1, 4 and 7,
        // and worker 2 reads 2 and 5.
        for (int page = static_cast<int>(index); page < document.page_count();
             page += static_cast<int>(count)) {
            const std::vector<std::string> lines = lines_of_page(document, page, password, picture_reader, {}, [&] {
                frame += kPicture;
                put_number(frame, static_cast<std::uint32_t>(page));
                send();
            });
            put_page(frame, static_cast<std::uint32_t>(page), lines);
            if (!send()) return 1;
        }
    } catch (const PdfPasswordNeeded& locked) {
        // The exception may have left a frame half built, and its bytes must not run into this
        // one. This handler has to stand before the general one, which would also catch
        // PdfPasswordNeeded and send it as a plain error.
        frame.clear();
        frame += kLocked;
        put_text(frame, locked.what());
        return send() ? 0 : 1;
    } catch (const std::exception& failure) {
        frame.clear();
        frame += kError;
        put_text(frame, failure.what());
        return send() ? 0 : 1;
    }
    // Sent only after the last page of this worker's share; the parent treats output that ends
    // without it as a failure.
    frame += kDone;
    return send() ? 0 : 1;
}

// Swaps only the file name and keeps the folder. Whether the program exists is not checked here; a
// missing one shows when it is started for the first picture page.
std::filesystem::path picture_reader_beside(const std::filesystem::path& program) {
#ifdef _WIN32
    return program.parent_path() / "quillmere-picture-reader.exe";
#else
    return program.parent_path() / "quillmere-picture-reader";
#endif
}

}  // namespace quillmere
