#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QIcon>
#include <QObject>
#include <QStringList>

#include "report/output_formats.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QTabWidget;
class QTableView;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QWidget;

namespace quillmere {

class ConsolidatedRowsModel;
class Desktop;
struct FileReport;
struct RunReport;

// The main window's contents: the list of picked statement files, the buttons
// that change it, and the run that consolidates the files. It builds its
// widgets inside a top-level window that its creator owns.
//
// The run goes on a thread of its own, so that the window stays live: it
// shows each file's outcome as the file is done, and the button that started
// the run cancels it.
class StatementConsolidatorApp {
public:
    StatementConsolidatorApp(QWidget& root, Desktop& desktop);
    // A run still under way is cancelled and waited for.
    ~StatementConsolidatorApp();
    StatementConsolidatorApp(const StatementConsolidatorApp&) = delete;
    StatementConsolidatorApp& operator=(const StatementConsolidatorApp&) = delete;

    void create_widgets();
    void add_files();
    void clear_files();
    // Starts a run, or cancels the one under way.
    void process_files();

    // Adds paths as the file dialog's picks are added: in order, each once.
    void add_paths(const QStringList& paths);
    // The same for files and folders dropped onto the list: a folder adds
    // its .pdf and .csv files, sorted by name, not those of its subfolders.
    void add_dropped(const QStringList& paths);
    // Takes the selected rows out of the list.
    void remove_selected();
    // Puts back what the last Remove or Clear List took out.
    void undo_removal();

    bool running() const;
    // Handles the window's events until the run under way has ended, for
    // callers that drive the window as a script.
    void wait_for_run() const;

    const QStringList& picked_paths() const { return file_paths; }
    QListWidget& list() const { return *listbox; }
    QLabel& status_label() const { return *lbl_status; }
    // The file the last run wrote, under the status line.
    QLabel& result_label() const { return *lbl_result; }
    QPushButton& process_button() const { return *btn_process; }
    QProgressBar& progress_bar() const { return *progress; }
    QCheckBox& skip_overlaps_box() const { return *chk_skip_overlaps; }
    // "Also write": the formats written beside the consolidated file.
    QPushButton& also_write_button() const { return *btn_also_write; }
    QAction& also_write_action(OutputFormat format) const;
    // The rows of the file the last run wrote, in the "Rows" tab.
    QTableView& rows_table() const { return *table_rows; }
    QLabel& rows_summary() const { return *lbl_summary; }
    QLineEdit& rows_filter() const { return *edit_filter; }

private:
    class CloseGuard;
    class DropTarget;
    class BackgroundRun;

    void create_rows_tab();
    void show_rows(const RunReport& report);
    void hide_rows();
    void start_run();
    void cancel_run();
    void file_done(std::size_t index, const FileReport& file, std::size_t rows_so_far);
    void run_ended();
    // Whether the window may close now; asks when a run is under way.
    bool may_close();
    void set_running(bool running);
    void list_changed();
    QIcon blank_icon() const;
    void show_written_file(const std::filesystem::path& file, const std::optional<std::string>& fallback_reason);
    void open_written(bool folder);
    void show_outcome(std::size_t index, const FileReport& file, const RunReport* whole_run);
    void show_failure(const QString& text);
    void create_also_write_menu(QWidget& parent);
    // Under the file written: the files of the other formats beside it.
    void show_also_written(const RunReport& report);
    std::vector<OutputFormat> formats_to_write() const;

    QWidget& root;
    Desktop& desktop;
    QStringList file_paths;
    QTabWidget* tabs = nullptr;
    QListWidget* listbox = nullptr;
    ConsolidatedRowsModel* rows_model = nullptr;
    QTableView* table_rows = nullptr;
    QLineEdit* edit_filter = nullptr;
    QLabel* lbl_summary = nullptr;
    QPushButton* btn_add = nullptr;
    QPushButton* btn_clear = nullptr;
    QPushButton* btn_process = nullptr;
    QCheckBox* chk_skip_overlaps = nullptr;
    QPushButton* btn_also_write = nullptr;
    std::vector<std::pair<OutputFormat, QAction*>> also_write_actions;
    QLabel* lbl_status = nullptr;
    QLabel* lbl_result = nullptr;
    QLabel* drop_hint = nullptr;
    QProgressBar* progress = nullptr;
    QPushButton* btn_open_file = nullptr;
    QPushButton* btn_show_folder = nullptr;
    std::filesystem::path written_file;
    std::optional<QStringList> before_removal;
    CloseGuard* close_guard = nullptr;
    DropTarget* drop_target = nullptr;
    std::unique_ptr<BackgroundRun> run;
    // Receives what the run's thread hands to the window; dropped with any
    // of its messages not yet delivered once the run has ended.
    std::unique_ptr<QObject> run_messages;
    bool close_after_run = false;
};

}  // namespace quillmere
