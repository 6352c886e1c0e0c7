#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QStringList>

#include "app/run_controller.h"
#include "report/output_formats.h"
#include "report/run_report.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;

namespace quillmere {

class Desktop;
class MapColumnsDialog;
class OutputFolderLine;
class ResultPanel;
class RowsTab;
class SpendingTab;
class CategoriseDialog;
class StatementFileList;
struct FileReport;
struct RunReport;

// The main window's contents: the list of picked statement files, the buttons
// that change it, and the run that consolidates the files. It builds its
// widgets inside a top-level window that its creator owns, from parts of
// one job each: the file list, the run controller, the result panel and the
// Rows tab.
//
// The run goes on a thread of its own, so that the window stays live: it
// shows each file's outcome as the file is done, and the button that started
// the run cancels it.
class StatementConsolidatorApp : private RunController::Listener {
public:
    StatementConsolidatorApp(QWidget& root, Desktop& desktop);
    // A run still under way is cancelled and waited for.
    ~StatementConsolidatorApp();
    StatementConsolidatorApp(const StatementConsolidatorApp&) = delete;
    StatementConsolidatorApp& operator=(const StatementConsolidatorApp&) = delete;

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
    // Opens "Map the Columns" for `path`; a layout saved there runs the list again.
    void map_columns(const QString& path);
    // Opens "Categorise Rows Like This" for the written file's row `row`; a
    // rule saved there goes first in the person's rules file, and the
    // Spending tab is drawn again by the rules, from the file written.
    void categorise_like(std::size_t row);
    // Told when "Map the Columns" has opened, before it waits for the
    // person: scripts drive the dialog from here.
    std::function<void(MapColumnsDialog&)> map_columns_opened;
    // Told when "Categorise Rows Like This" opens, before it is shown.
    std::function<void(CategoriseDialog&)> categorise_opened;
    // Puts back what the last Remove or Clear List took out.
    void undo_removal();

    bool running() const;
    // Handles the window's events until the run under way has ended, for
    // callers that drive the window as a script.
    void wait_for_run() const;

    const QStringList& picked_paths() const;
    QListWidget& list() const;
    QLabel& status_label() const { return *lbl_status; }
    // The file the last run wrote, under the status line.
    QLabel& result_label() const;
    QPushButton& process_button() const;
    QProgressBar& progress_bar() const;
    QCheckBox& skip_overlaps_box() const { return *chk_skip_overlaps; }
    QCheckBox& categories_box() const { return *chk_categories; }
    QCheckBox& transfers_box() const { return *chk_transfers; }
    // "Save to": where the next run writes, with "Change…".
    OutputFolderLine& output_folder() const { return *save_to; }
    QTabWidget& tab_widget() const { return *tabs; }
    // "Also write": the formats written beside the consolidated file.
    QPushButton& also_write_button() const;
    QAction& also_write_action(OutputFormat format) const;
    // The rows of the file the last run wrote, in the "Rows" tab.
    QTableView& rows_table() const;
    SpendingTab& spending_tab() const { return *spending; }
    QLabel& rows_summary() const;
    QLineEdit& rows_filter() const;

private:
    class CloseGuard;

    void create_widgets();
    void start_run();
    // While a run reads the list and the settings, they take no input.
    void lock_inputs(bool locked);
    void show_failure(const QString& text);

    void file_done(std::size_t index, const FileReport& file) override;
    void cancelling() override;
    void run_ended(const RunReport& report, std::exception_ptr failure) override;

    QWidget& root;
    Desktop& desktop;
    QTabWidget* tabs = nullptr;
    QPushButton* btn_add = nullptr;
    QPushButton* btn_clear = nullptr;
    QCheckBox* chk_skip_overlaps = nullptr;
    QCheckBox* chk_categories = nullptr;
    QCheckBox* chk_transfers = nullptr;
    QLabel* lbl_status = nullptr;
    std::unique_ptr<StatementFileList> files;
    std::unique_ptr<RowsTab> rows;
    std::unique_ptr<SpendingTab> spending;
    // The report of the last run that wrote a file, for categorising its rows again.
    std::optional<RunReport> last_report;
    std::unique_ptr<RunController> runs;
    std::unique_ptr<ResultPanel> result;
    std::unique_ptr<OutputFolderLine> save_to;
};

}  // namespace quillmere
