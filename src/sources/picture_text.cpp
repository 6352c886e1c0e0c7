#include "sources/picture_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include "core/cancellation.h"
#include "core/file_bytes.h"
#include "core/platform.h"
#include "core/text.h"
#include "sources/page_frames.h"

namespace quillmere {

namespace {

// What statements print: letters, figures and the marks of amounts, dates
// and references. Nothing else is guessed.
constexpr const char* kStatementCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ,.()/-'&*:#@+%$";

// The model's bytes, for the life of the process. Tesseract takes them from
// memory, so that a folder's name in any script reaches it through our own
// file reading.
const std::string& model_bytes() {
    static const std::string bytes = [] {
        const std::filesystem::path model = picture_reading_model();
        if (model.empty())
            throw std::runtime_error("the OCR model (" + std::string(kPictureReadingModelFile) + ") is not installed");
        try {
            return read_file_bytes(platform::utf8_from_path(model), 1u << 30);
        } catch (const std::exception& error) {
            throw std::runtime_error("cannot read the OCR model " + platform::utf8_from_path(model) + ": " +
                                     error.what());
        }
    }();
    return bytes;
}

// Tesseract with the English model, told what statements hold.
std::unique_ptr<tesseract::TessBaseAPI> statement_reader() {
    const std::string& model = model_bytes();
    // Leptonica's notes (an image format it was built without) are no
    // one's to read.
    setMsgSeverity(L_SEVERITY_NONE);
    auto made = std::make_unique<tesseract::TessBaseAPI>();
    // The dictionaries would turn a reference or a name into a word.
    const std::vector<std::string> names = {"load_system_dawg", "load_freq_dawg"};
    const std::vector<std::string> values = {"0", "0"};
    if (made->Init(model.data(), static_cast<int>(model.size()), "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0,
                   &names, &values, false, nullptr) != 0) {
        throw std::runtime_error("the OCR model " + std::string(kPictureReadingModelFile) + " cannot be loaded");
    }
    made->SetVariable("tessedit_char_whitelist", kStatementCharacters);
    made->SetVariable("debug_file", "/dev/null");  // nor are its warnings
    // The page as one block of lines across it, as the line builder makes
    // them: a mark that stands apart at a line's end ("(412.16    )") stays on
    // its line, where a page laid out in columns would lose it.
    made->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    return made;
}

bool stop_asked(void* stop, int) { return static_cast<const std::stop_token*>(stop)->stop_requested(); }

// How far the page's lines slope (their rise over their run), as the median
// of its long lines' baselines: a page scanned at a slant.
double page_slope(tesseract::ResultIterator& lines, int page_width) {
    std::vector<double> slopes;
    lines.Begin();
    do {
        int x1, y1, x2, y2;
        if (!lines.Baseline(tesseract::RIL_TEXTLINE, &x1, &y1, &x2, &y2)) continue;
        if (x2 - x1 < page_width / 8) continue;
        slopes.push_back(static_cast<double>(y2 - y1) / (x2 - x1));
    } while (lines.Next(tesseract::RIL_TEXTLINE));
    if (slopes.empty()) return 0;
    std::nth_element(slopes.begin(), slopes.begin() + static_cast<std::ptrdiff_t>(slopes.size() / 2), slopes.end());
    return slopes[slopes.size() / 2];
}

// Which columns of a picture hold ink, asked of a few of its rows at a time.
class InkColumns {
public:
    explicit InkColumns(const GreyPicture& picture) : picture_(picture) {}

    // The widest run of columns from `from` to `to` with no ink in the rows
    // `top` to `bottom`. A column holds ink where two of its pixels are dark:
    // a speck of dust is no stroke of a letter.
    int widest_gap(int from, int to, int top, int bottom) const {
        from = std::max(from, 0);
        to = std::min(to, picture_.width - 1);
        top = std::max(top, 0);
        bottom = std::min(bottom, picture_.height - 1);
        int widest = 0, run = 0;
        for (int x = from; x <= to; ++x) {
            int dark = 0;
            for (int y = top; y <= bottom && dark < 2; ++y)
                if (picture_.pixels[static_cast<std::size_t>(y) * picture_.row_bytes + x] < kDark) ++dark;
            run = dark < 2 ? run + 1 : 0;
            widest = std::max(widest, run);
        }
        return widest;
    }

private:
    static constexpr unsigned char kDark = 160;
    const GreyPicture& picture_;
};

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct ReadWord {
    std::string text;
    Box box;
    double baseline = 0;  // where it crosses the word's left edge
};

// Tesseract parts words now and then where no space parts them on the page.
// Two of its words with less white between them than 0.31 of their height
// are one: a space in type of that height leaves 0.37 at the least ("of 2"),
// letters that touch none. A figure parted at a comma or point ("8,991
// ,805.06", "441 .29", "8,989, 103.40") is one where the white is less than
// a wide space, 0.6: beside a "1" these marks stand as far off as a narrow
// space, and no column starts with one. After a comma, only a group of
// three figures is the figure's rest: "August 11, 2026" has its space.
constexpr double kMostWhiteInAWord = 0.31;
constexpr double kMostWhiteInAFigure = 0.6;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool rest_of_a_figure(std::string_view before, std::string_view after) {
    const auto separator = [](char c) { return c == ',' || c == '.'; };
    if (before.empty() || after.empty()) return false;
    if (is_digit(before.back())) return after.size() > 1 && separator(after[0]) && is_digit(after[1]);
    if (before.back() != ',' || before.size() < 2 || !is_digit(before[before.size() - 2])) return false;
    const bool group = after.size() >= 3 && is_digit(after[0]) && is_digit(after[1]) && is_digit(after[2]);
    return group && (after.size() == 3 || (after.size() > 4 && separator(after[3]) && is_digit(after[4])));
}

std::vector<ReadWord> joined_where_no_white_parts(std::vector<ReadWord> line, const InkColumns& ink) {
    std::vector<ReadWord> joined;
    for (ReadWord& word : line) {
        if (!joined.empty()) {
            ReadWord& before = joined.back();
            const int top = std::min(before.box.top, word.box.top), bottom = std::max(before.box.bottom, word.box.bottom);
            const int height = std::min(before.box.bottom - before.box.top, word.box.bottom - word.box.top);
            const double most_white =
                (rest_of_a_figure(before.text, word.text) ? kMostWhiteInAFigure : kMostWhiteInAWord) * height;
            if (word.box.left >= before.box.right - height &&
                ink.widest_gap(before.box.right - height / 2, word.box.left + height / 2, top, bottom) < most_white) {
                before.text += word.text;
                before.box.right = std::max(before.box.right, word.box.right);
                before.box.top = top;
                before.box.bottom = bottom;
                continue;
            }
        }
        joined.push_back(std::move(word));
    }
    return joined;
}

}  // namespace

std::vector<PlacedWord> read_picture_words(const GreyPicture& picture, const std::stop_token& stop) {
    const std::unique_ptr<tesseract::TessBaseAPI> reader = statement_reader();
    tesseract::TessBaseAPI& api = *reader;
    api.SetImage(picture.pixels.data(), picture.width, picture.height, 1, picture.row_bytes);
    api.SetSourceResolution(static_cast<int>(std::lround(picture.dpi)));
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &stop_asked;
    monitor.cancel_this = const_cast<std::stop_token*>(&stop);
    const int failed = api.Recognize(&monitor);
    throw_if_cancelled(stop);
    if (failed != 0) throw std::runtime_error("Tesseract could not read it");
    const std::unique_ptr<tesseract::ResultIterator> words(api.GetIterator());
    std::vector<PlacedWord> placed;
    if (!words) return placed;
    const double slope = page_slope(*words, picture.width);
    const double points_per_pixel = 72.0 / picture.dpi;
    const InkColumns ink(picture);
    std::vector<ReadWord> line;
    const auto end_line = [&] {
        std::vector<PlacedWord> line_words;
        for (ReadWord& word : joined_where_no_white_parts(std::move(line), ink)) {
            // Placed on its line's baseline, as if the page had been scanned
            // level: the line builder groups words by it.
            const double level = word.baseline - slope * word.box.left;
            line_words.push_back({word.box.left * points_per_pixel, level * points_per_pixel, std::move(word.text)});
        }
        part_months_from_what_follows(line_words);
        placed.insert(placed.end(), std::make_move_iterator(line_words.begin()), std::make_move_iterator(line_words.end()));
        line.clear();
    };
    words->Begin();
    do {
        if (words->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) end_line();
        const std::unique_ptr<char[]> utf8(words->GetUTF8Text(tesseract::RIL_WORD));
        ReadWord word;
        if (!utf8 || !words->BoundingBox(tesseract::RIL_WORD, &word.box.left, &word.box.top, &word.box.right,
                                         &word.box.bottom))
            continue;
        word.text = trim(utf8.get());
        if (word.text.empty()) continue;
        int x1, y1, x2, y2;
        word.baseline = word.box.bottom;
        if (words->Baseline(tesseract::RIL_WORD, &x1, &y1, &x2, &y2) && x2 != x1)
            word.baseline = y1 + static_cast<double>(y2 - y1) * (word.box.left - x1) / (x2 - x1);
        line.push_back(std::move(word));
    } while (words->Next(tesseract::RIL_WORD));
    end_line();
    return placed;
}

int run_picture_reader(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* in) {
    int index = 0;
    const bool with_password = arguments.size() == 3 && arguments[2] == "password";
    if ((arguments.size() != 2 && !with_password) ||
        std::from_chars(arguments[1].data(), arguments[1].data() + arguments[1].size(), index).ptr !=
            arguments[1].data() + arguments[1].size() ||
        index < 0) {
        return 2;
    }
    const std::optional<std::string> password = open_reader_streams(out, in, with_password);
    std::string frame;
    try {
        const PdfTextLines document(arguments[0], password);
        const GreyPicture picture = document.page_picture(index, kPictureReadingDpi);
        put_page(frame, static_cast<std::uint32_t>(index), assemble_lines(read_picture_words(picture)));
    } catch (const PdfPasswordNeeded& locked) {
        frame = kLocked;
        put_text(frame, locked.what());
    } catch (const std::exception& failure) {
        frame = kError;
        put_text(frame, "cannot read page " + std::to_string(index + 1) + " of " + arguments[0] +
                            " from its picture: " + failure.what());
    }
    return send_frame(frame, out) ? 0 : 1;
}

}  // namespace quillmere
