#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include <QIcon>
#include <QString>
#include <QStringList>

class QAction;
class QListWidget;
class QListWidgetItem;
class QLabel;
class QTabWidget;
class QWidget;

namespace quillmere {

struct FileReport;
struct RunReport;

// The list of picked statement files and the widget that shows it: files
// come in from the file dialog, as dropped files and folders, and from the
// command line; the Delete key or "Remove" takes the selected rows out,
// "Clear List" all of them, and Ctrl+Z or "Undo" puts back what the last of
// those took. After a run each row shows what its file gave, and a row of a
// file that failed or has findings offers "Save a redacted copy…" in its
// context menu. A row of an export that gave no rows offers "Map Columns…"
// (Ctrl+M) to say which of its columns holds what.
class StatementFileList {
public:
    // The list widget goes into `tabs` (its caller adds the tab); Undo is a
    // shortcut of the whole `window`. `changed` is told whenever the list
    // changes, `save_redacted` the file whose redacted copy is asked for.
    StatementFileList(QTabWidget& tabs, QWidget& window, std::function<void()> changed,
                      std::function<void(const QString& path)> save_redacted,
                      std::function<void(const QString& path)> map_columns = {});
    ~StatementFileList();
    StatementFileList(const StatementFileList&) = delete;
    StatementFileList& operator=(const StatementFileList&) = delete;

    QListWidget& widget() const { return *listbox; }
    QAction& map_columns() const { return *map_columns_action; }
    const QStringList& paths() const { return file_paths; }

    // Adds paths as the file dialog's picks are added: in order, each once.
    void add_paths(const QStringList& paths);
    // The same for files and folders dropped onto the list: a folder adds
    // its .pdf and .csv files in natural order, not those of its subfolders.
    void add_dropped(const QStringList& paths);
    void remove_selected();
    // Takes the row of `path` out, the other rows keeping what their files gave.
    void remove_keeping_outcomes(const QString& path);
    void clear();
    // Puts back what the last remove_selected() or clear() took out; nothing
    // while the list widget is disabled, as it is while a run reads the list.
    void undo_removal();

    // Each row back to its file's name, for a run that starts.
    void clear_outcomes();
    // What the file at `index` gave; with `whole_run`, also which of its
    // rows earlier files hold.
    void show_outcome(std::size_t index, const FileReport& file, const RunReport* whole_run);

private:
    class DropTarget;

    void list_changed();
    QIcon blank_icon() const;
    // A "Map Columns…" button on the row of an export no form read.
    void show_map_columns_button(QListWidgetItem& item);
    // "Save a redacted copy…" shows for the current row when its file
    // failed or has findings; "Map Columns…" when it is an export no form read.
    void offer_redaction_for_current();

    QListWidget* listbox = nullptr;
    QLabel* drop_hint = nullptr;
    QAction* save_redacted_action = nullptr;
    QAction* map_columns_action = nullptr;
    QStringList file_paths;
    std::optional<QStringList> before_removal;
    std::function<void()> changed;
};

}  // namespace quillmere
