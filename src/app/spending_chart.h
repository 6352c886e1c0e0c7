#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <vector>

#include "report/spending.h"

namespace quillmere {

// Draws a run's SpendingSummary, one view at a time: the months (a bar a
// month of the withdrawals stacked by category, the deposits beside it), or
// the balances (a line per account, a card's as the amount owed). Legends
// wrap onto as many lines as they need and axis labels are left out where
// they would touch, so that the chart reads at any size; pointing at a
// bar's part shows its figure.
class SpendingChart : public QWidget {
public:
    enum class View { months, balances };
    explicit SpendingChart(QWidget* parent, View view = View::months);

    void set_summary(SpendingSummary summary);
    const SpendingSummary& summary() const { return summary_; }
    // What pointing at `point` shows ("Food, Mar 2024: 1,234.56 SGD"), or
    // nothing when it is on no bar.
    QString figure_at(QPointF point) const;
    // Each part of a bar as drawn: where, its figure's text and colour.
    struct Part {
        QRectF rect;
        QString figure;
        QColor colour;
    };
    const std::vector<Part>& parts() const { return parts_; }
    // Each text as drawn (legends, axis labels, accounts' names) and where.
    struct Label {
        QRectF rect;
        QString text;
        QColor swatch;  // a legend's colour; invalid for an axis label
    };
    const std::vector<Label>& labels() const { return labels_; }
    // Where the bars or the lines are drawn.
    QRectF plot_area() const { return view_ == View::months ? bars_area_ : lines_area_; }

    // The colour of the category at `index`; the last one grey for "Other".
    static QColor category_colour(std::size_t index, bool other);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QSize sizeHint() const override { return {560, 320}; }
    QSize minimumSizeHint() const override { return {240, 160}; }

private:
    // The colour of the summary's category at `index`: grey for the "Other"
    // that follows the largest categories.
    QColor colour_of_category(std::size_t index) const;
    // Works out where every bar's part and every text goes, for painting
    // and pointing.
    void lay_out();
    // A legend of `entries` from the top, wrapped to the width: its bottom.
    double lay_out_legend(const std::vector<std::pair<QString, QColor>>& entries, double left);
    // Where a plot goes below `top`, leaving `lines_under` lines of text under it.
    QRectF plot_below(double top, double lines_under) const;
    void lay_out_months(double top);
    void lay_out_balances(double top);

    View view_;
    SpendingSummary summary_;
    std::vector<Part> parts_;
    std::vector<Label> labels_;
    QRectF bars_area_;
    QRectF lines_area_;
    long long bars_top_ = 0;  // cents at the bars area's top
    long long lines_low_ = 0;  // cents at the lines area's bottom and top
    long long lines_high_ = 1;
};

}  // namespace quillmere
