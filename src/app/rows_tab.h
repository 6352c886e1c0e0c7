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
// with a filter box and a summary line (files, rows written, rows left out
// as duplicates, findings). Disabled until there are rows to show.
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
    // The rows of the file shown, while one is.
    const WrittenRows* written() const;

private:
    QTabWidget& tabs;
    int tab_index = 0;
    ConsolidatedRowsModel* rows_model = nullptr;
    QTableView* table_rows = nullptr;
    QLineEdit* edit_filter = nullptr;
    QLabel* lbl_summary = nullptr;
};

}  // namespace quillmere
