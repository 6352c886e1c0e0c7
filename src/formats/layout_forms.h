#pragma once

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/statement_formats.h"
#include "parsers/mapped/mapped_layout.h"

namespace quillmere {

// The layouts a person has mapped, as forms the run asks after the built-in
// ones, in the order of their names.
class LayoutForms {
public:
    LayoutForms() = default;
    explicit LayoutForms(std::vector<MappedLayout> layouts);
    LayoutForms(const LayoutForms&) = delete;
    LayoutForms& operator=(const LayoutForms&) = delete;

    // The layout files (*.toml) in `folder`, then those given, each read and
    // checked; a file that cannot be used goes to `problems` in words, and
    // the others are used. A layout whose name an earlier one has is a
    // problem too.
    static std::vector<MappedLayout> read_layouts(const std::filesystem::path& folder,
                                                  const std::vector<std::filesystem::path>& files,
                                                  std::vector<std::string>& problems);

    const std::vector<StatementFormat>& formats() const { return formats_; }
    bool empty() const { return formats_.empty(); }

private:
    std::deque<MappedLayout> layouts_;
    std::deque<std::string> names_;
    std::vector<StatementFormat> formats_;
};

// The folder of a person's layouts: "layouts" in the program's settings
// folder. Empty when there is none.
std::filesystem::path layouts_directory();

}  // namespace quillmere
