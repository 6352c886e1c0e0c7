#pragma once

#include <cstddef>
#include <functional>

class QLabel;
class QLineEdit;
class QTableView;
class QTabWidget;
class QWidget;

namespace quillmere {

class ConsolidatedRowsModel;
class WrittenRows;
struct RunReport;

// The "Rows" tab: after a successful run, the rows of the file it wrote,
// with a filter box that says how many rows match and a summary line
// (files, rows written, rows left out as duplicates, findings). A column's
// title sorts the rows by it, a second click the other way round, a third
// puts them back in the file's order; Ctrl+C copies the selected rows with
// the titles, tab-separated, for a spreadsheet. Disabled until there are
// rows to show.
class RowsTab {
public:
    // Adds itself to `tabs`, after the tabs there. A row's menu offers
    // "Categorise Rows Like This…", which calls `categorise_like` with the
    // row's index in the file.
    RowsTab(QTabWidget& tabs, std::function<void(std::size_t)> categorise_like);

    // Shows the rows of the file `report` says was written, and brings the
    // tab to the front; throws std::runtime_error when it cannot be read.
    void show(const RunReport& report);
    // Back to the first tab, with nothing shown.
    void hide();

    QTableView& table() const { return *table_rows; }
    QLabel& summary() const { return *lbl_summary; }
    QLineEdit& filter() const { return *edit_filter; }
    QLabel& matches() const { return *lbl_matches; }
    // The rows of the file shown, while one is.
    const WrittenRows* written() const;

private:
    QTabWidget& tabs;
    int tab_index = 0;
    ConsolidatedRowsModel* rows_model = nullptr;
    QTableView* table_rows = nullptr;
    QLineEdit* edit_filter = nullptr;
    QLabel* lbl_summary = nullptr;
    QLabel* lbl_matches = nullptr;
    // A column title's clicks: sorted up, down, then the file's order.
    void sort_by(int column);
    void show_matches();
};

}  // namespace quillmere
