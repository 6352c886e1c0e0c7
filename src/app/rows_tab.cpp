#include "app/rows_tab.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include "app/box_layout.h"
#include "app/rows_model.h"
#include "app/shown_text.h"
#include "report/run_report.h"

namespace quillmere {

RowsTab::RowsTab(QTabWidget& tabs, std::function<void(std::size_t)> categorise_like) : tabs(tabs) {
    auto* page = new QWidget(&tabs);
    page->setObjectName("rows_page");
    QBoxLayout& layout = new_layout(*page, QBoxLayout::TopToBottom, 0);
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    lbl_summary = new QLabel(page);
    lbl_summary->setObjectName("lbl_summary");
    lbl_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(lbl_summary, 1);
    edit_filter = new QLineEdit(page);
    edit_filter->setObjectName("edit_filter");
    edit_filter->setPlaceholderText("Filter rows");
    edit_filter->setClearButtonEnabled(true);
    lbl_matches = new QLabel(page);
    lbl_matches->setObjectName("lbl_matches");
    line->addWidget(lbl_matches);
    line->addSpacing(4);
    line->addWidget(edit_filter);
    layout.addLayout(line);
    rows_model = new ConsolidatedRowsModel(page);
    table_rows = new QTableView(page);
    table_rows->setObjectName("table_rows");
    table_rows->setModel(rows_model);
    table_rows->setWordWrap(false);
    table_rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_rows->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_rows->verticalHeader()->setDefaultSectionSize(table_rows->fontMetrics().height() + 6);
    // Column widths from the first rows, not from a million of them.
    table_rows->horizontalHeader()->setResizeContentsPrecision(200);
    table_rows->horizontalHeader()->setStretchLastSection(true);
    table_rows->horizontalHeader()->setSectionsClickable(true);
    QObject::connect(table_rows->horizontalHeader(), &QHeaderView::sectionClicked, table_rows,
                     [this](int column) { sort_by(column); });
    layout.addWidget(table_rows, 1);
    auto* copy = new QAction("Copy", table_rows);
    copy->setObjectName("action_copy_rows");
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    table_rows->addAction(copy);
    QObject::connect(copy, &QAction::triggered, table_rows, [this] {
        std::vector<int> selected;
        for (const QModelIndex& index : table_rows->selectionModel()->selectedRows()) selected.push_back(index.row());
        if (selected.empty() && table_rows->currentIndex().isValid()) selected.push_back(table_rows->currentIndex().row());
        if (!selected.empty()) QApplication::clipboard()->setText(rows_model->rows_as_text(std::move(selected)));
    });
    auto* categorise = new QAction(QString::fromUtf8("Categorise Rows Like This\u2026"), table_rows);
    categorise->setObjectName("action_categorise");
    table_rows->setContextMenuPolicy(Qt::ActionsContextMenu);
    table_rows->addAction(categorise);
    QObject::connect(categorise, &QAction::triggered, table_rows, [this, categorise_like = std::move(categorise_like)] {
        const QModelIndex current = table_rows->currentIndex();
        if (current.isValid() && rows_model->written() != nullptr) categorise_like(rows_model->file_row(current.row()));
    });
    tab_index = tabs.addTab(page, "&Rows");
    tabs.setTabEnabled(tab_index, false);

    // The filter is worked out once typing pauses.
    auto* filter_timer = new QTimer(page);
    filter_timer->setSingleShot(true);
    filter_timer->setInterval(200);
    QObject::connect(edit_filter, &QLineEdit::textChanged, filter_timer, qOverload<>(&QTimer::start));
    QObject::connect(filter_timer, &QTimer::timeout, page, [this] {
        rows_model->set_filter(edit_filter->text());
        show_matches();
    });
}

void RowsTab::sort_by(int column) {
    QHeaderView& header = *table_rows->horizontalHeader();
    // The model's own order: the header turns its indicator on a click too.
    const bool same = rows_model->sort_column() == column;
    if (same && rows_model->sort_order() == Qt::DescendingOrder) {
        rows_model->sort(-1);
        header.setSortIndicatorShown(false);
        return;
    }
    const Qt::SortOrder order = same ? Qt::DescendingOrder : Qt::AscendingOrder;
    rows_model->sort(column, order);
    header.setSortIndicator(column, order);
    header.setSortIndicatorShown(true);
}

void RowsTab::show_matches() {
    const bool filtered = !edit_filter->text().trimmed().isEmpty();
    lbl_matches->setText(filtered ? count_text(rows_model->rows_shown()) + " of " + rows_text(rows_model->rows_in_file()) +
                                        (rows_model->rows_shown() == 1 ? " matches" : " match")
                                  : QString());
}

void RowsTab::show(const RunReport& report) {
    std::size_t left_out = 0;
    std::size_t findings = 0;
    std::size_t files = 0;
    for (const FileReport& file : report.files) {
        left_out += file.rows_left_out.size();
        findings += file.findings.size();
        if (file.outcome == FileOutcome::ok) ++files;
    }
    rows_model->open(*report.written_file, findings_by_written_row(report), transfers_by_written_row(report));
    table_rows->resizeColumnsToContents();
    table_rows->horizontalHeader()->setSortIndicatorShown(false);
    edit_filter->clear();
    show_matches();
    lbl_summary->setText(count_text(files) + (files == 1 ? " file \u00B7 " : " files \u00B7 ") +
                         rows_text(report.rows_written) + " written \u00B7 " + rows_text(left_out) +
                         " left out as duplicates \u00B7 " + count_text(findings) +
                         (findings == 1 ? " finding" : " findings"));
    tabs.setTabEnabled(tab_index, true);
    tabs.setCurrentIndex(tab_index);
}

const WrittenRows* RowsTab::written() const { return rows_model->written(); }

void RowsTab::hide() {
    rows_model->close();
    lbl_summary->clear();
    tabs.setCurrentIndex(0);
    tabs.setTabEnabled(tab_index, false);
}

}  // namespace quillmere
