#include "formats/layout_forms.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "core/platform.h"
#include "core/text.h"
#include "parsers/mapped/layout_file.h"
#include "parsers/mapped/mapped_export.h"

namespace quillmere {

LayoutForms::LayoutForms(std::vector<MappedLayout> layouts) {
    std::stable_sort(layouts.begin(), layouts.end(),
                     [](const MappedLayout& a, const MappedLayout& b) { return a.name < b.name; });
    for (MappedLayout& layout : layouts) {
        const MappedLayout& kept = layouts_.emplace_back(std::move(layout));
        const std::string& name = names_.emplace_back("layout:" + kept.name);
        StatementFormat format{name,
                               kept.name,
                               StatementKind::mapped,
                               FileType::csv,
                               [&kept](const CsvHead& head) { return recognise_mapped_export(kept, head); },
                               false,
                               [&kept](StatementSource& source, RowSink& rows, StatementFacts& facts, const PdfReading&) {
                                   parse_mapped_export(source, kept, rows, &facts);
                               }};
        format.layout = &kept;
        formats_.push_back(std::move(format));
    }
}

std::vector<MappedLayout> LayoutForms::read_layouts(const std::filesystem::path& folder,
                                                    const std::vector<std::filesystem::path>& files,
                                                    std::vector<std::string>& problems) {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    if (!folder.empty() && std::filesystem::is_directory(folder, error)) {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().extension() == ".toml" && entry.is_regular_file(error)) found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        paths = std::move(found);
    }
    paths.insert(paths.end(), files.begin(), files.end());
    std::vector<MappedLayout> layouts;
    std::set<std::string> names;
    for (const std::filesystem::path& path : paths) {
        try {
            MappedLayout layout = read_layout_file(path);
            if (!names.insert(layout.name).second) {
                problems.push_back(std::string(base_name(layout.file)) + ": another layout is named \"" + layout.name +
                                   "\" already; this one is not used");
                continue;
            }
            layouts.push_back(std::move(layout));
        } catch (const LayoutError& wrong) {
            problems.emplace_back(wrong.what());
        }
    }
    return layouts;
}

std::filesystem::path layouts_directory() {
    const std::filesystem::path settings = platform::settings_directory();
    return settings.empty() ? settings : settings / "layouts";
}

}  // namespace quillmere
