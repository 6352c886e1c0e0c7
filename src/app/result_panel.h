#pragma once

#include <filesystem>
#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QWidget;

namespace quillmere {

class Desktop;
struct RunReport;

// Under the status line, after a run: the whole path of the file written
// (and, when it went to the fallback folder, why), the files of the other
// formats beside it, and "Open File" and "Show in Folder".
class ResultPanel {
public:
    // Its widgets are made in `parent`; their caller lays them out.
    ResultPanel(QWidget& parent, QWidget& window, Desktop& desktop);

    // The consolidated file a run wrote; an empty path shows nothing.
    void show_written_file(const std::filesystem::path& file, const std::optional<std::string>& fallback_reason);
    // Adds the files of the other formats that `report` lists.
    void show_also_written(const RunReport& report);
    void clear() {
        show_written_file({}, std::nullopt);
        written_workbook.clear();
    }

    QLabel& label() const { return *lbl_result; }
    QPushButton& open_file_button() const { return *btn_open_file; }
    QPushButton& show_folder_button() const { return *btn_show_folder; }

private:
    void open_written(bool folder);
    // Opens what a CSV program would have: true when something opened.
    bool open_elsewise();

    QWidget& window;
    Desktop& desktop;
    std::filesystem::path written_file;
    std::filesystem::path written_workbook;  // beside it, when one was written
    QLabel* lbl_result = nullptr;
    QPushButton* btn_open_file = nullptr;
    QPushButton* btn_show_folder = nullptr;
};

}  // namespace quillmere
