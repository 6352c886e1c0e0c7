#include "sources/pdf_text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <system_error>

// poppler's own classes: the document, its text layout, and the error
// callback, which tells of what kind each error is.
#include <Error.h>
#include <ErrorCodes.h>
#include <GlobalParams.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <TextOutputDev.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>

#include "core/file_bytes.h"
#include "core/platform.h"
#include "core/text.h"
#include "sources/picture_text.h"

namespace quillmere {

namespace {

// Sorts `words` into lines, top to bottom, each line's words left to right,
// and hands each line's range to `on_line`.
template <typename OnLine>
void for_each_line(std::vector<PlacedWord>& words, double tolerance, OnLine&& on_line) {
    std::stable_sort(words.begin(), words.end(),
                     [](const PlacedWord& a, const PlacedWord& b) { return a.top < b.top; });
    std::size_t line_start = 0;
    while (line_start < words.size()) {
        std::size_t line_end = line_start + 1;
        while (line_end < words.size() && words[line_end].top - words[line_start].top <= tolerance)
            ++line_end;
        const auto first = words.begin() + static_cast<std::ptrdiff_t>(line_start);
        const auto last = words.begin() + static_cast<std::ptrdiff_t>(line_end);
        std::stable_sort(first, last, [](const PlacedWord& a, const PlacedWord& b) {
            return a.left < b.left;
        });
        on_line(first, last);
        line_start = line_end;
    }
}

}  // namespace

std::vector<std::string> assemble_lines(std::vector<PlacedWord> words, double tolerance) {
    std::vector<std::string> lines;
    for_each_line(words, tolerance, [&lines](auto first, auto last) {
        std::string line;
        for (auto word = first; word != last; ++word) {
            if (!line.empty()) line += ' ';
            line += word->text;
        }
        lines.push_back(std::move(line));
    });
    return lines;
}

std::vector<std::vector<PlacedWord>> placed_lines(std::vector<PlacedWord> words, double tolerance) {
    std::vector<std::vector<PlacedWord>> lines;
    for_each_line(words, tolerance, [&lines](auto first, auto last) {
        lines.emplace_back(std::make_move_iterator(first), std::make_move_iterator(last));
    });
    return lines;
}

namespace {

// The errors poppler reports while the page being read is on this thread.
thread_local std::vector<std::string>* page_errors = nullptr;

// Many valid files have forms or annotations that poppler complains about
// ("Can't get Fields array"); those do not touch the page's printed text.
bool is_about_forms_or_annotations(std::string_view message) {
    const std::string lower = ascii_lower(message);
    return contains(lower, "field") || contains(lower, "annot") || contains(lower, "acroform");
}

// poppler goes on past a syntax error in a page's content, a stream it
// cannot decode or a cross-reference that points nowhere (which it reports
// as an internal error, then rebuilds the table by guessing), and leaves out
// or misplaces the text or pages that follow; such a file would give fewer
// or wrong rows without a word. Its other messages would go to stderr;
// failures reach the user through exceptions instead.
void collect_poppler_error(ErrorCategory category, Goffset, const char* message) {
    if (page_errors == nullptr || (category != errSyntaxError && category != errInternal)) return;
    std::string_view text = trim(message);
    if (text.ends_with("<0a>")) text = trim(text.substr(0, text.size() - 4));  // poppler's own line end
    if (is_about_forms_or_annotations(text)) return;
    constexpr std::size_t kLongestShown = 100;
    page_errors->push_back(one_line_text(text.substr(0, kLongestShown)));
}

class PageErrorsCollected {
public:
    explicit PageErrorsCollected(std::vector<std::string>& errors) { page_errors = &errors; }
    ~PageErrorsCollected() { page_errors = nullptr; }
    PageErrorsCollected(const PageErrorsCollected&) = delete;
    PageErrorsCollected& operator=(const PageErrorsCollected&) = delete;
};

// The words of a page as poppler's own text layout makes them, with their
// places; put into lines by their places afterwards. This is what
// poppler-cpp's page::text_list() gives, without its round trip of every
// word through UTF-16.
std::vector<PlacedWord> page_words(PDFDoc& pdf, int page_number) {
    TextOutputDev device(nullptr, false, 0, false, false);
    pdf.displayPageSlice(&device, page_number, 72, 72, 0, false, false, false, -1, -1, -1, -1, nullptr,
                         nullptr, nullptr, nullptr, true);
    const std::unique_ptr<TextWordList> list = device.makeWordList();
    std::vector<PlacedWord> words;
    words.reserve(static_cast<std::size_t>(list->getLength()));
    for (int i = 0; i < list->getLength(); ++i) {
        const TextWord* word = list->get(i);
        double x_min, y_min, x_max, y_max;
        word->getBBox(&x_min, &y_min, &x_max, &y_max);
        const std::unique_ptr<GooString> text(word->getText());
        words.push_back({x_min, y_min, text->toStr()});
    }
    return words;
}

// Draws nothing: only notes whether the page paints a picture over half of
// it or more, as a scan does; a logo or a signature is no scan.
class PictureFinder : public OutputDev {
public:
    bool found = false;

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return false; }
    bool interpretType3Chars() override { return false; }
    void drawImage(GfxState* state, Object*, Stream*, int, int, GfxImageColorMap*, bool, const int*, bool) override {
        note(*state);
    }
    void drawMaskedImage(GfxState* state, Object*, Stream*, int, int, GfxImageColorMap*, bool, Stream*, int, int,
                         bool, bool) override {
        note(*state);
    }
    void drawSoftMaskedImage(GfxState* state, Object*, Stream*, int, int, GfxImageColorMap*, bool, Stream*, int, int,
                             GfxImageColorMap*, bool) override {
        note(*state);
    }

private:
    // An image fills the unit square that the current matrix maps onto the page.
    void note(const GfxState& state) {
        const double* m = state.getCTM();
        const double area = std::fabs(m[0] * m[3] - m[1] * m[2]);
        found = found || area >= 0.5 * state.getPageWidth() * state.getPageHeight();
    }
};

bool holds_a_figure(const std::vector<PlacedWord>& words) {
    return std::any_of(words.begin(), words.end(), [](const PlacedWord& word) {
        return std::any_of(word.text.begin(), word.text.end(), [](char c) { return c >= '0' && c <= '9'; });
    });
}

// A page's picture may take this many pixels: an A4 page at 300 dpi takes
// 8.7 million, a page of a poster's size no more than this.
constexpr double kMostPicturePixels = 40e6;

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
    throw std::runtime_error("cannot open " + path + ": " + reason);
}

constexpr std::string_view kTooLarge = "the file is too large for a statement";

std::string read_statement_file(const std::string& path) {
    try {
        return read_file_bytes(path, INT_MAX);  // poppler takes sizes as int
    } catch (const platform::FileTooLarge&) {
        fail(path, std::string(kTooLarge));
    } catch (const std::system_error& failure) {
        fail(path, failure.code().message());
    }
}

}  // namespace

struct PdfTextLines::Document {
    std::string path;
    std::string bytes;  // poppler reads from this buffer for the document's life
    std::unique_ptr<PDFDoc> pdf;
};

PdfTextLines::PdfTextLines(const std::string& path, const std::optional<std::string>& password)
    : PdfTextLines(path, read_statement_file(path), password) {}

PdfTextLines::PdfTextLines(const std::string& name, std::string bytes,
                           const std::optional<std::string>& password)
    : document_(std::make_unique<Document>()) {
    // poppler's settings, for the life of the process, with the callback
    // that takes its error messages.
    static const GlobalParamsIniter poppler_settings(collect_poppler_error);

    document_->path = name;
    document_->bytes = std::move(bytes);
    const std::string_view contents = document_->bytes;
    if (contents.size() > INT_MAX) fail(name, std::string(kTooLarge));
    if (contents.substr(0, 1024).find("%PDF-") == std::string_view::npos) fail(name, "not a PDF file");
    // poppler reads a truncated file without complaint, and would drop the
    // pages that did not arrive; a complete PDF ends with %%EOF.
    if (contents.substr(contents.size() - std::min<std::size_t>(contents.size(), 1024)).find("%%EOF") ==
        std::string_view::npos) {
        fail(name, "the PDF file is incomplete (it may not have finished downloading)");
    }
    // The password opens the file as its owner's or as its reader's.
    std::optional<GooString> key;
    if (password) key.emplace(*password);
    std::vector<std::string> errors;
    {
        const PageErrorsCollected collected(errors);
        document_->pdf = std::make_unique<PDFDoc>(
            new MemStream(document_->bytes.data(), 0, static_cast<Goffset>(contents.size()), Object(objNull)),
            key, key);
        if (document_->pdf->isOk()) document_->pdf->getNumPages();
    }
    if (!document_->pdf->isOk()) {
        if (document_->pdf->getErrorCode() == errEncrypted) {
            throw PdfPasswordNeeded("cannot open " + name + ": the PDF file is protected by a password" +
                                    (password ? " (the password given does not open it)" : ""));
        }
        fail(name, "the PDF file is damaged");
    }
    if (!errors.empty()) fail(name, "the PDF file is damaged (" + errors.front() + ")");
}

PdfTextLines::~PdfTextLines() = default;

int PdfTextLines::page_count() const { return document_->pdf->getNumPages(); }

const std::string& PdfTextLines::name() const { return document_->path; }

std::vector<PlacedWord> PdfTextLines::placed_words(int index) const {
    if (index < 0 || index >= page_count()) {
        throw std::runtime_error("cannot read page " + std::to_string(index + 1) + " of " +
                                 document_->path);
    }
    std::vector<std::string> errors;
    std::vector<PlacedWord> words;
    {
        const PageErrorsCollected collected(errors);
        if (document_->pdf->getPage(index + 1) != nullptr) {
            words = page_words(*document_->pdf, index + 1);
        } else if (errors.empty()) {
            errors.emplace_back("the page cannot be found");
        }
    }
    if (!errors.empty()) {
        throw std::runtime_error("cannot read " + document_->path +
                                 ": the PDF file is damaged (page " + std::to_string(index + 1) +
                                 ": " + errors.front() + ")");
    }
    return words;
}

std::vector<std::string> PdfTextLines::page_lines(int index) const { return assemble_lines(placed_words(index)); }

bool PdfTextLines::is_picture_page(int index, const std::vector<PlacedWord>& words) const {
    if (words.empty()) return true;
    if (holds_a_figure(words)) return false;
    // The text was read whole just now: what poppler says of the page again
    // is said already.
    PictureFinder finder;
    document_->pdf->displayPage(&finder, index + 1, 72, 72, 0, false, false, false);
    return finder.found;
}

GreyPicture PdfTextLines::page_picture(int index, double dpi) const {
    PDFDoc& pdf = *document_->pdf;
    const double inches = pdf.getPageCropWidth(index + 1) * pdf.getPageCropHeight(index + 1) / (72.0 * 72.0);
    if (inches * dpi * dpi > kMostPicturePixels) dpi = std::floor(std::sqrt(kMostPicturePixels / inches));
    SplashColor paper;
    paper[0] = 0xff;
    SplashOutputDev device(splashModeMono8, 1, false, paper);
    device.setFontAntialias(true);
    device.setVectorAntialias(true);
    std::vector<std::string> errors;
    GreyPicture picture;
    {
        const PageErrorsCollected collected(errors);
        device.startDoc(&pdf);
        pdf.displayPage(&device, index + 1, dpi, dpi, 0, false, false, false);
    }
    // A font the system lacks draws its text in another, or not at all: the
    // picture is what is read, and it is whole.
    std::erase_if(errors, [](const std::string& error) { return contains(ascii_lower(error), "font"); });
    if (!errors.empty()) {
        throw std::runtime_error("cannot read " + document_->path + ": the PDF file is damaged (page " +
                                 std::to_string(index + 1) + ": " + errors.front() + ")");
    }
    SplashBitmap& bitmap = *device.getBitmap();
    picture.width = bitmap.getWidth();
    picture.height = bitmap.getHeight();
    picture.row_bytes = bitmap.getRowSize();
    picture.dpi = dpi;
    const auto* data = bitmap.getDataPtr();
    picture.pixels.assign(data, data + static_cast<std::size_t>(picture.row_bytes) * picture.height);
    return picture;
}

}  // namespace quillmere
