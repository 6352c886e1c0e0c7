// Any bytes as a layout file, then after a NUL as the export it reads: a
// layout or LayoutError, rows or a failure in words, never a crash or a hang.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/byte_source.h"
#include "parsers/csv_export.h"
#include "parsers/mapped/layout_file.h"
#include "parsers/mapped/mapped_export.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t split = bytes.find('\0');
    const std::string_view layout_text = bytes.substr(0, split);
    const std::string_view csv = split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);
    try {
        const quillmere::MappedLayout layout = quillmere::read_layout_text(layout_text, "fuzz.toml");
        // What the window writes of a layout reads back to the same text.
        const std::string written = quillmere::layout_file_text(layout);
        try {
            if (quillmere::layout_file_text(quillmere::read_layout_text(written, "again.toml")) != written) std::abort();
        } catch (const quillmere::LayoutError&) {
            std::abort();
        }
        quillmere::recognise_mapped_export(layout, quillmere::CsvHead::read(csv));
        quillmere::TextByteSource source(csv);
        quillmere::ExportListing listing = quillmere::read_mapped_listing(source, layout);
        quillmere::summarise_mapped_export(layout, listing);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
