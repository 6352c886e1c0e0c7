#pragma once

#include <string>
#include <vector>

namespace quillmere::fixtures {

// A piece of text placed on a page, in points from the page's left and top
// edges (the top edge of the text's baseline).
struct PlacedText {
    double left;
    double baseline_from_top;
    std::string text;  // UTF-8; characters beyond Latin-1 become '?'
    double size = 9.0;
};

// Writes minimal, valid PDF files with A4 pages of Helvetica text.
class SimplePdf {
public:
    static constexpr double kPageWidth = 595.0;
    static constexpr double kPageHeight = 842.0;

    void add_page(std::vector<PlacedText> texts);
    // A page whose content stream is `content` as given, stored under the
    // stream filter `filter` (such as "FlateDecode") when it is not empty:
    // for pages that are damaged on purpose.
    void add_raw_page(std::string content, std::string filter = "");
    std::size_t page_count() const { return pages_.size(); }
    std::string bytes() const;
    void save(const std::string& path) const;

private:
    struct Page {
        std::vector<PlacedText> texts;
        std::string raw_content;
        std::string filter;
    };
    std::vector<Page> pages_;
};

}  // namespace quillmere::fixtures
