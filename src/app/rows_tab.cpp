#include "app/rows_tab.h"

#include <QAction>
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
    layout.addWidget(table_rows, 1);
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
    QObject::connect(filter_timer, &QTimer::timeout, page, [this] { rows_model->set_filter(edit_filter->text()); });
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
    rows_model->open(*report.written_file, findings_by_written_row(report));
    table_rows->resizeColumnsToContents();
    edit_filter->clear();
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
