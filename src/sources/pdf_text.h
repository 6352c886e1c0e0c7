#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmere {

struct GreyPicture;

// A word as a PDF page places it: its left edge and top edge in points, the
// top measured downwards from the top of the page.
struct PlacedWord {
    double left;
    double top;
    std::string text;
};

// Words whose tops lie within this many points of a line's first word belong
// to that line.
inline constexpr double kLineTolerance = 3.0;

// Groups words into lines, top to bottom, each line's words left to right and
// joined with single spaces.
std::vector<std::string> assemble_lines(std::vector<PlacedWord> words,
                                        double tolerance = kLineTolerance);

// The same lines, each as its placed words.
std::vector<std::vector<PlacedWord>> placed_lines(std::vector<PlacedWord> words,
                                                  double tolerance = kLineTolerance);

// A PDF that a password protects, opened without it or with a wrong one.
class PdfPasswordNeeded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text lines of a PDF document, page by page. The document stays open for
// the life of the object. Throws std::runtime_error naming the file and the
// reason when the file is missing, unreadable, not a PDF or damaged, and
// PdfPasswordNeeded when it is locked and `password` does not open it.
class PdfTextLines {
public:
    explicit PdfTextLines(const std::string& path, const std::optional<std::string>& password = {});
    // A document already in memory; `name` stands for it in messages.
    PdfTextLines(const std::string& name, std::string bytes,
                 const std::optional<std::string>& password = {});
    ~PdfTextLines();
    PdfTextLines(const PdfTextLines&) = delete;
    PdfTextLines& operator=(const PdfTextLines&) = delete;

    int page_count() const;
    // The file's path, or the name it was given, as messages name it.
    const std::string& name() const;

    // The lines of page `index` (0-based), top to bottom.
    std::vector<std::string> page_lines(int index) const;
    // The words of page `index` with their places, in poppler's order.
    std::vector<PlacedWord> placed_words(int index) const;

    // Whether page `index`, whose text layer holds `words`, is a picture to
    // be read as one: no text at all, or no figure in its text while a
    // picture covers half of it or more (a scan under a scanner's caption).
    bool is_picture_page(int index, const std::vector<PlacedWord>& words) const;
    // Page `index` drawn in grey at `dpi`, or less for a page so large that
    // its picture would not fit the memory a page is given. Throws as
    // placed_words() does when the page is damaged.
    GreyPicture page_picture(int index, double dpi) const;

private:
    struct Document;
    std::unique_ptr<Document> document_;
};

}  // namespace quillmere
