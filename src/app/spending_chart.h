#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <vector>

#include "report/spending.h"

namespace quillmere {

// Draws a run's SpendingSummary: a bar a month of the withdrawals stacked by
// category, the deposits beside it, and below, a line per account of its
// balance (a card's as the amount owed). Pointing at a bar's part shows its
// figure.
class SpendingChart : public QWidget {
public:
    explicit SpendingChart(QWidget* parent);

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
    // Works out where each bar's part goes, for painting and pointing.
    void lay_out();

    SpendingSummary summary_;
    std::vector<Part> parts_;
    QRectF bars_area_;
    QRectF lines_area_;
    long long bars_top_ = 0;  // cents at the bars area's top
};

}  // namespace quillmere
