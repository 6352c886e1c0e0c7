#pragma once

class QLabel;
class QTabWidget;
class QTableWidget;

namespace quillmere {

class SpendingChart;
struct RunReport;
struct SpendingSummary;

// The "Spending" tab: after a run, where its money went, by the person's
// rules, in three views of the tab's whole room: the months' chart, the
// accounts' balances, and the payees that took the most. Disabled until a
// run gave rows to draw.
class SpendingTab {
public:
    // Adds itself to `tabs`, after the tabs there.
    explicit SpendingTab(QTabWidget& tabs);

    // Shows the report's summary; a report without one leaves the tab disabled.
    void show(const RunReport& report);
    // Shows `spending` in place of what the tab showed.
    void show(const SpendingSummary& spending);
    // Whether the person's rules are still the starter set, as the caption says.
    void set_starter_rules(bool starter) { starter_rules = starter; }
    void hide();

    SpendingChart& chart() const { return *chart_; }
    SpendingChart& balances() const { return *balances_; }
    QTabWidget& views_tabs() const { return *views; }
    QTableWidget& payees() const { return *table_payees; }
    QLabel& summary() const { return *lbl_summary; }

private:
    QTabWidget& tabs;
    bool starter_rules = false;
    int tab_index = 0;
    QLabel* lbl_summary = nullptr;
    QTabWidget* views = nullptr;
    SpendingChart* chart_ = nullptr;
    SpendingChart* balances_ = nullptr;
    QTableWidget* table_payees = nullptr;
};

}  // namespace quillmere
