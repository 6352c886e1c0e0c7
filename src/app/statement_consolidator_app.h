#pragma once

#include <QObject>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace quillmere {

class Desktop;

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

    const QStringList& picked_paths() const { return file_paths; }
    QListWidget& list() const { return *listbox; }
    QLabel& status_label() const { return *lbl_status; }
    QPushButton& process_button() const { return *btn_process; }

private:
    class CloseGuard;

    void run_guarded();

    QWidget& root;
    Desktop& desktop;
    QStringList file_paths;
    QListWidget* listbox = nullptr;
    QPushButton* btn_process = nullptr;
    QLabel* lbl_status = nullptr;
    CloseGuard* close_guard = nullptr;
};

}  // namespace quillmere
