#pragma once

class QLabel;
class QLineEdit;
class QTableView;
class QTabWidget;
class QWidget;

namespace quillmere {

class ConsolidatedRowsModel;
struct RunReport;

// The "Rows" tab: after a successful run, the rows of the file it wrote,
// with a filter box and a summary line (files, rows written, rows left out
// as duplicates, findings). Disabled until there are rows to show.
class RowsTab {
public:
    // Adds itself to `tabs`, after the tabs there.
    explicit RowsTab(QTabWidget& tabs);

    // Shows the rows of the file `report` says was written, and brings the
    // tab to the front; throws std::runtime_error when it cannot be read.
    void show(const RunReport& report);
    // Back to the first tab, with nothing shown.
    void hide();

    QTableView& table() const { return *table_rows; }
    QLabel& summary() const { return *lbl_summary; }
    QLineEdit& filter() const { return *edit_filter; }

private:
    QTabWidget& tabs;
    int tab_index = 0;
    ConsolidatedRowsModel* rows_model = nullptr;
    QTableView* table_rows = nullptr;
    QLineEdit* edit_filter = nullptr;
    QLabel* lbl_summary = nullptr;
};

}  // namespace quillmere
