#include "app/spending_chart.h"

#include <algorithm>
#include <chrono>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "app/shown_text.h"

namespace quillmere {
namespace {

constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const QColor kDeposits(46, 139, 87);
const QColor kTransfers(150, 150, 170);

bool has_transfers(const SpendingSummary& summary) {
    return std::any_of(summary.months.begin(), summary.months.end(),
                       [](const SpendingSummary::Month& month) { return month.transfers != 0; });
}

QString month_text(const SpendingSummary::Month& month) {
    return QString(kMonthNames[month.month - 1]) + ' ' + QString::number(month.year);
}

// A round figure at or above `cents` for the top of the scale: 1, 2 or 5
// times a power of ten.
long long scale_top(long long cents) {
    long long step = 100;
    while (true) {
        for (long long times : {1, 2, 5})
            if (step * times >= cents) return step * times;
        step *= 10;
    }
}

// The scale's steps: four, or two or one where four would touch, so that
// each step is a round figure of a round top.
int scale_steps(double height, double line) {
    const double room = height / (line * 1.5);
    return room >= 4 ? 4 : room >= 2 ? 2 : 1;
}

// Days since 1970-01-01 of YYYYMMDD, to place a balance on the time line.
long long days_of(int day) {
    using namespace std::chrono;
    const year_month_day date{year{day / 10000}, month{static_cast<unsigned>(day / 100 % 100)},
                              std::chrono::day{static_cast<unsigned>(day % 100)}};
    return sys_days{date}.time_since_epoch().count();
}

}  // namespace

QColor SpendingChart::category_colour(std::size_t index, bool other) {
    static const QColor kColours[] = {{31, 119, 180}, {255, 127, 14}, {214, 39, 40},  {148, 103, 189},
                                      {140, 86, 75},  {227, 119, 194}, {188, 189, 34}, {23, 190, 207}};
    if (other) return {150, 150, 150};
    return kColours[index % std::size(kColours)];
}

QColor SpendingChart::colour_of_category(std::size_t index) const {
    const bool other = index + 1 == summary_.categories.size() && summary_.categories.size() > kLargestCategories;
    return category_colour(index, other);
}

SpendingChart::SpendingChart(QWidget* parent, View view) : QWidget(parent), view_(view) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SpendingChart::set_summary(SpendingSummary summary) {
    summary_ = std::move(summary);
    lay_out();
    update();
}

void SpendingChart::resizeEvent(QResizeEvent*) { lay_out(); }

double SpendingChart::lay_out_legend(const std::vector<std::pair<QString, QColor>>& entries, double left) {
    const QFontMetricsF metrics(font());
    const double line = metrics.height();
    double x = left, y = 2;
    for (const auto& [name, colour] : entries) {
        const double width = line * 0.9 + metrics.horizontalAdvance(name);
        if (x > left && x + width > this->width() - 4) {  // onto the next line
            x = left;
            y += line * 1.2;
        }
        labels_.push_back({QRectF(x, y, width, line), name, colour});
        x += width + line * 0.6;
    }
    return entries.empty() ? 0 : y + line * 1.3;
}

void SpendingChart::lay_out() {
    parts_.clear();
    labels_.clear();
    bars_area_ = lines_area_ = QRectF();
    if (summary_.months.empty()) return;
    const QFontMetricsF metrics(font());
    const double left = metrics.horizontalAdvance("000,000,000") + 8;
    std::vector<std::pair<QString, QColor>> legend;
    if (view_ == View::months) {
        for (std::size_t c = 0; c < summary_.categories.size(); ++c)
            legend.emplace_back(QString::fromStdString(summary_.categories[c]), colour_of_category(c));
        legend.emplace_back("Deposits", kDeposits);
        if (has_transfers(summary_)) legend.emplace_back("Between your accounts", kTransfers);
    } else {
        for (std::size_t a = 0; a < summary_.accounts.size(); ++a) {
            const auto& account = summary_.accounts[a];
            legend.emplace_back(QString::fromStdString(account.account) + (account.card ? " (owed)" : ""),
                                category_colour(a + 3, false));
        }
    }
    const double top = lay_out_legend(legend, left);
    if (view_ == View::months) lay_out_months(top);
    else lay_out_balances(top);
}

QRectF SpendingChart::plot_below(double top, double lines_under) const {
    const QFontMetricsF metrics(font());
    const double line = metrics.height();
    const double left = metrics.horizontalAdvance("000,000,000") + 8;  // the scale's figures
    return QRectF(left, top + line * 0.5, std::max(10.0, width() - left - 8),
                  std::max(10.0, height() - top - line * (0.5 + lines_under)));
}

void SpendingChart::lay_out_months(double top) {
    const QFontMetricsF metrics(font());
    const double line = metrics.height();
    bars_area_ = plot_below(top, 1.7);  // the months' names under it
    long long highest = 1;
    for (const SpendingSummary::Month& month : summary_.months) {
        long long withdrawn = 0;
        for (long long amount : month.withdrawals) withdrawn += amount;
        highest = std::max({highest, withdrawn, month.deposits, month.transfers});
    }
    bars_top_ = scale_top(highest);
    const int steps = scale_steps(bars_area_.height(), line);
    for (int step = 0; step <= steps; ++step) {
        const double y = bars_area_.bottom() - bars_area_.height() * step / steps;
        labels_.push_back({QRectF(0, y - line / 2, bars_area_.left() - 6, line),
                           money_text(bars_top_ * step / steps).chopped(3), QColor()});
    }
    const double slot = bars_area_.width() / static_cast<double>(summary_.months.size());
    const auto height_of = [&](long long cents) {
        return bars_area_.height() * static_cast<double>(cents) / static_cast<double>(bars_top_);
    };
    // Two bars a month, or three when money moved between the person's accounts.
    const bool transfers = has_transfers(summary_);
    const double bar = transfers ? 0.26 : 0.38;
    const double withdrawals_at = transfers ? 0.08 : 0.12;
    const double deposits_at = transfers ? 0.37 : 0.52;
    const QString currency = ' ' + QString::fromStdString(summary_.currency);
    for (std::size_t i = 0; i < summary_.months.size(); ++i) {
        const SpendingSummary::Month& month = summary_.months[i];
        const double x = bars_area_.left() + slot * static_cast<double>(i);
        // Rows that may be transfers stay in the figures, said so.
        const QString possible =
            month.possible_transfers == 0
                ? QString()
                : " (" + money_text(month.possible_transfers) + currency + " of the month may be transfers)";
        double bottom = bars_area_.bottom();
        for (std::size_t c = 0; c < month.withdrawals.size(); ++c) {
            if (month.withdrawals[c] == 0) continue;
            const double height = height_of(month.withdrawals[c]);
            parts_.push_back({QRectF(x + slot * withdrawals_at, bottom - height, slot * bar, height),
                              QString::fromStdString(summary_.categories[c]) + ", " + month_text(month) + ": " +
                                  money_text(month.withdrawals[c]) + currency + possible,
                              colour_of_category(c)});
            bottom -= height;
        }
        if (month.deposits > 0) {
            const double height = height_of(month.deposits);
            parts_.push_back({QRectF(x + slot * deposits_at, bars_area_.bottom() - height, slot * bar, height),
                              "Deposits, " + month_text(month) + ": " + money_text(month.deposits) + currency +
                                  possible,
                              kDeposits});
        }
        if (month.transfers > 0) {
            const double height = height_of(month.transfers);
            parts_.push_back({QRectF(x + slot * 0.66, bars_area_.bottom() - height, slot * bar, height),
                              "Between your accounts, " + month_text(month) + ": " + money_text(month.transfers) +
                                  currency,
                              kTransfers});
        }
    }
    // The months under the bars, as many as fit apart, each under its bar
    // (centred where there is room) and never beyond the plot's ends.
    const double label_width = metrics.horizontalAdvance("Mmm 0000") + 6;
    const std::size_t every = std::max<std::size_t>(1, static_cast<std::size_t>(label_width / slot) + 1);
    for (std::size_t i = 0; i < summary_.months.size(); i += every) {
        const double start = bars_area_.left() + slot * static_cast<double>(i);
        const double x = slot >= label_width ? start + (slot - label_width) / 2 : start;
        if (x + label_width > bars_area_.right() + 8) break;
        labels_.push_back({QRectF(x, bars_area_.bottom() + 2, label_width, line), month_text(summary_.months[i]), QColor()});
    }
}

void SpendingChart::lay_out_balances(double top) {
    const QFontMetricsF metrics(font());
    const double line = metrics.height();
    lines_area_ = plot_below(top, 0.7);
    lines_low_ = 0;
    lines_high_ = 1;
    for (const auto& account : summary_.accounts)
        for (const auto& [day, cents] : account.days) {
            lines_low_ = std::min(lines_low_, cents);
            lines_high_ = std::max(lines_high_, cents);
        }
    labels_.push_back({QRectF(0, lines_area_.top() - line / 2, lines_area_.left() - 6, line),
                       money_text(lines_high_).chopped(3), QColor()});
    if (lines_area_.height() > line * 1.5)
        labels_.push_back({QRectF(0, lines_area_.bottom() - line / 2, lines_area_.left() - 6, line),
                           money_text(lines_low_).chopped(3), QColor()});
}

QString SpendingChart::figure_at(QPointF point) const {
    for (const Part& part : parts_)
        if (part.rect.contains(point)) return part.figure;
    // A part thinner than a pixel or two can still be pointed at.
    for (const Part& part : parts_)
        if (part.rect.adjusted(0, -2, 0, 2).contains(point)) return part.figure;
    return {};
}

void SpendingChart::mouseMoveEvent(QMouseEvent* event) {
    const QString figure = figure_at(event->position());
    if (figure.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(event->globalPosition().toPoint(), figure, this);
    }
}

void SpendingChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(font());
    const double line = metrics.height();
    const QColor text = palette().color(QPalette::WindowText);
    const QColor grid = palette().color(QPalette::Mid);
    if (summary_.months.empty() || (view_ == View::balances && summary_.accounts.empty())) {
        painter.setPen(text);
        painter.drawText(rect(), Qt::AlignCenter, summary_.months.empty() ? "No dated rows to draw." : "No balances to draw.");
        return;
    }
    for (const Label& label : labels_) {
        painter.setPen(text);
        if (label.swatch.isValid()) {
            painter.fillRect(QRectF(label.rect.left(), label.rect.top() + line * 0.15, line * 0.7, line * 0.7), label.swatch);
            painter.drawText(label.rect.adjusted(line * 0.9, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, label.text);
        } else {
            const bool scale = label.rect.left() == 0;
            painter.drawText(label.rect, (scale ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter, label.text);
        }
    }
    if (view_ == View::months) {
        const int steps = scale_steps(bars_area_.height(), line);
        for (int step = 0; step <= steps; ++step) {
            const double y = bars_area_.bottom() - bars_area_.height() * step / steps;
            painter.setPen(QPen(grid, 0, step == 0 ? Qt::SolidLine : Qt::DotLine));
            painter.drawLine(QPointF(bars_area_.left(), y), QPointF(bars_area_.right(), y));
        }
        for (const Part& part : parts_) painter.fillRect(part.rect, part.colour);
        return;
    }
    // The balances over the run's months: a card's as owed.
    const SpendingSummary::Month& first = summary_.months.front();
    const SpendingSummary::Month& last = summary_.months.back();
    const long long start = days_of(first.year * 10000 + first.month * 100 + 1);
    const long long end = days_of((last.month == 12 ? (last.year + 1) * 10000 + 101 : last.year * 10000 + (last.month + 1) * 100 + 1));
    painter.setPen(QPen(grid, 0));
    painter.drawRect(lines_area_);
    const auto point_of = [&](int day, long long cents) {
        return QPointF(lines_area_.left() + lines_area_.width() * static_cast<double>(days_of(day) - start) /
                                                static_cast<double>(std::max(1LL, end - start)),
                       lines_area_.bottom() - lines_area_.height() * static_cast<double>(cents - lines_low_) /
                                                  static_cast<double>(lines_high_ - lines_low_));
    };
    if (lines_low_ < 0) {
        const double zero = point_of(first.year * 10000 + first.month * 100 + 1, 0).y();
        painter.setPen(QPen(grid, 0, Qt::DotLine));
        painter.drawLine(QPointF(lines_area_.left(), zero), QPointF(lines_area_.right(), zero));
    }
    for (std::size_t a = 0; a < summary_.accounts.size(); ++a) {
        const auto& account = summary_.accounts[a];
        QPainterPath path;
        for (std::size_t i = 0; i < account.days.size(); ++i) {
            const QPointF point = point_of(account.days[i].first, account.days[i].second);
            if (i == 0) path.moveTo(point);
            else path.lineTo(point);
        }
        painter.setPen(QPen(category_colour(a + 3, false), 1.5));
        painter.drawPath(path);
    }
}

}  // namespace quillmere
