#pragma once

#include <filesystem>

class QLabel;
class QPushButton;
class QWidget;

namespace quillmere {

class Desktop;

// "Save to: <folder>" with "Change…": where the next run writes. It is the
// folder the person picked, remembered between starts, or else the
// desktop's own output folder.
class OutputFolderLine {
public:
    // Its widgets are made in `parent`; their caller lays them out.
    OutputFolderLine(QWidget& parent, QWidget& window, Desktop& desktop);

    std::filesystem::path folder() const;
    // Asks for a folder, starting at the one now shown, and keeps it.
    void change();

    QLabel& label() const { return *lbl_save_to; }
    QPushButton& change_button() const { return *btn_change; }

private:
    void show_folder();

    QWidget& window;
    Desktop& desktop;
    QLabel* lbl_save_to = nullptr;
    QPushButton* btn_change = nullptr;
};

}  // namespace quillmere
