#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <QObject>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace quillmere {

class Desktop;
struct RunReport;

// The main window's contents: the list of picked statement files, the buttons
// that change it, and the run that consolidates the files. It builds its
// widgets inside a top-level window that its creator owns.
class StatementConsolidatorApp {
public:
    StatementConsolidatorApp(QWidget& root, Desktop& desktop);
    ~StatementConsolidatorApp();
    StatementConsolidatorApp(const StatementConsolidatorApp&) = delete;
    StatementConsolidatorApp& operator=(const StatementConsolidatorApp&) = delete;

    void create_widgets();
    void add_files();
    void clear_files();
    void process_files();

    // Adds paths as the file dialog's picks are added: in order, each once.
    void add_paths(const QStringList& paths);
    // The same for files and folders dropped onto the list: a folder adds
    // its .pdf and .csv files, sorted by name, not those of its subfolders.
    void add_dropped(const QStringList& paths);
    // Takes the selected rows out of the list.
    void remove_selected();

    const QStringList& picked_paths() const { return file_paths; }
    QListWidget& list() const { return *listbox; }
    QLabel& status_label() const { return *lbl_status; }
    // The file the last run wrote, in the status line.
    QLabel& result_label() const { return *lbl_result; }
    QPushButton& process_button() const { return *btn_process; }

private:
    class CloseGuard;
    class DropTarget;

    void run_guarded();
    void show_written_file(const std::filesystem::path& file, const std::optional<std::string>& fallback_reason);
    void open_written(bool folder);
    void show_outcomes(const RunReport& report);

    QWidget& root;
    Desktop& desktop;
    QStringList file_paths;
    QListWidget* listbox = nullptr;
    QPushButton* btn_process = nullptr;
    QLabel* lbl_status = nullptr;
    QLabel* lbl_result = nullptr;
    QPushButton* btn_open_file = nullptr;
    QPushButton* btn_show_folder = nullptr;
    std::filesystem::path written_file;
    CloseGuard* close_guard = nullptr;
    DropTarget* drop_target = nullptr;
};

}  // namespace quillmere
