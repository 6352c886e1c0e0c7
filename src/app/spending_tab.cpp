#include "app/spending_tab.h"

#include <algorithm>

#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>

#include "app/box_layout.h"
#include "app/shown_text.h"
#include "app/spending_chart.h"
#include "report/run_report.h"

namespace quillmere {

SpendingTab::SpendingTab(QTabWidget& tabs) : tabs(tabs) {
    auto* page = new QWidget(&tabs);
    page->setObjectName("spending_page");
    QBoxLayout& layout = new_layout(*page, QBoxLayout::TopToBottom, 0);
    lbl_summary = new QLabel(page);
    lbl_summary->setObjectName("lbl_spending_summary");
    lbl_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout.addWidget(lbl_summary);
    // Each view has the tab's whole room: at the window's first size the
    // months' chart is the first thing seen, at its full width.
    views = new QTabWidget(page);
    views->setObjectName("spending_views");
    views->setDocumentMode(true);
    chart_ = new SpendingChart(views, SpendingChart::View::months);
    chart_->setObjectName("spending_chart");
    balances_ = new SpendingChart(views, SpendingChart::View::balances);
    balances_->setObjectName("balances_chart");
    table_payees = new QTableWidget(0, 3, views);
    table_payees->setObjectName("table_payees");
    table_payees->setHorizontalHeaderLabels({"Payee", "Withdrawn", "Rows"});
    table_payees->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_payees->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_payees->verticalHeader()->setVisible(false);
    table_payees->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_payees->verticalHeader()->setDefaultSectionSize(table_payees->fontMetrics().height() + 6);
    // The name takes what the figures leave.
    table_payees->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_payees->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table_payees->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    views->addTab(chart_, "By &Month");
    views->addTab(balances_, "&Balances");
    views->addTab(table_payees, "&Payees");
    layout.addWidget(views, 1);
    tab_index = tabs.addTab(page, "Spen&ding");
    tabs.setTabEnabled(tab_index, false);
}

void SpendingTab::show(const RunReport& report) {
    if (!report.spending) {
        hide();
        return;
    }
    show(*report.spending);
}

void SpendingTab::show(const SpendingSummary& spending) {
    if (spending.months.empty()) {
        hide();
        return;
    }
    chart_->set_summary(spending);
    balances_->set_summary(spending);
    QString line = QString::fromStdString(spending.currency) + " \u00B7 " + count_text(spending.months.size()) +
                   (spending.months.size() == 1 ? " month" : " months") +
                   (starter_rules ? " \u00B7 by the starter rules" : " \u00B7 by your rules file");
    if (spending.rows_in_other_currencies > 0)
        line += " \u00B7 " + rows_text(spending.rows_in_other_currencies) + " in other currencies not drawn";
    lbl_summary->setText(line);
    table_payees->setRowCount(static_cast<int>(spending.top_payees.size()));
    for (int row = 0; row < table_payees->rowCount(); ++row) {
        const SpendingSummary::Payee& payee = spending.top_payees[static_cast<std::size_t>(row)];
        table_payees->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(payee.name)));
        auto* amount = new QTableWidgetItem(money_text(payee.withdrawals));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_payees->setItem(row, 1, amount);
        auto* rows = new QTableWidgetItem(QString::number(payee.rows));
        rows->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_payees->setItem(row, 2, rows);
    }
    tabs.setTabEnabled(tab_index, true);
}

void SpendingTab::hide() {
    chart_->set_summary({});
    balances_->set_summary({});
    table_payees->setRowCount(0);
    lbl_summary->clear();
    tabs.setTabEnabled(tab_index, false);
}

}  // namespace quillmere
