#include "app/rows_model.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include <QBrush>
#include <QColor>

#include "app/shown_text.h"
#include "core/failure_text.h"
#include "core/number_text.h"
#include "core/platform.h"

namespace quillmere {
namespace {

// The columns that hold amounts: withdrawal, deposit and balance.
bool is_amount_column(int column) { return column >= 4 && column <= 6; }

}  // namespace

ConsolidatedRowsModel::ConsolidatedRowsModel(QObject* parent) : QAbstractTableModel(parent) {
    const QLocale locale = reading_locale();
    group_ = locale.groupSeparator().toStdString();
    point_ = locale.decimalPoint().toStdString();
}

ConsolidatedRowsModel::~ConsolidatedRowsModel() = default;

void ConsolidatedRowsModel::open(const std::filesystem::path& path,
                                 std::map<std::size_t, std::vector<std::string>> findings,
                                 std::map<std::size_t, std::string> notes) {
    std::unique_ptr<platform::FileContents> file;
    try {
        file = std::make_unique<platform::FileContents>(path);
    } catch (const std::exception& failure) {
        throw std::runtime_error("cannot show the rows of " + platform::utf8_from_path(path) + ": " +
                                 failure_text(failure));
    }
    const std::string_view bytes = file->bytes();
    beginResetModel();
    rows_.emplace(bytes);
    file_ = std::move(file);
    titles_.clear();
    for (const std::string& title : rows_->header()) titles_.push_back(QString::fromStdString(title));
    findings_ = std::move(findings);
    notes_ = std::move(notes);
    filter_.clear();
    sort_column_ = -1;
    arranged_ = false;
    shown_.clear();
    cached_row_ = SIZE_MAX;
    endResetModel();
}

void ConsolidatedRowsModel::close() {
    beginResetModel();
    rows_.reset();
    file_.reset();
    titles_.clear();
    findings_.clear();
    notes_.clear();
    filter_.clear();
    sort_column_ = -1;
    arranged_ = false;
    shown_.clear();
    cached_row_ = SIZE_MAX;
    endResetModel();
}

void ConsolidatedRowsModel::set_filter(const QString& text) {
    beginResetModel();
    filter_ = text.trimmed().toStdString();
    arrange();
    endResetModel();
}

void ConsolidatedRowsModel::sort(int column, Qt::SortOrder order) {
    if (column >= static_cast<int>(titles_.size())) return;
    emit layoutAboutToBeChanged();
    sort_column_ = column;
    sort_order_ = order;
    arrange();
    emit layoutChanged();
}

void ConsolidatedRowsModel::arrange() {
    shown_.clear();
    arranged_ = rows_ && (!filter_.empty() || sort_column_ >= 0);
    if (!arranged_) return;
    for (std::size_t row = 0; row < rows_->size(); ++row)
        if (filter_.empty() || rows_->contains(row, filter_)) shown_.push_back(static_cast<std::uint32_t>(row));
    if (sort_column_ < 0) return;
    const auto column = static_cast<std::size_t>(sort_column_);
    const auto cell_of = [this, column](std::size_t row) {
        std::vector<std::string> cells = rows_->cells(row);
        return column < cells.size() ? std::move(cells[column]) : std::string();
    };
    // Rows of one value keep the file's order, either way round.
    const bool ascending = sort_order_ == Qt::AscendingOrder;
    const auto sorted_by = [this, ascending](auto& keyed) {
        std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
            return ascending ? a.first < b.first : b.first < a.first;
        });
        for (std::size_t i = 0; i < keyed.size(); ++i) shown_[i] = keyed[i].second;
    };
    if (is_amount_column(sort_column_)) {
        // Whole cents; an empty amount before every figure.
        std::vector<std::pair<long long, std::uint32_t>> keyed;
        keyed.reserve(shown_.size());
        for (const std::uint32_t row : shown_) {
            const std::optional<long long> cents = read_cents(cell_of(row));
            keyed.emplace_back(cents ? *cents : LLONG_MIN, row);
        }
        sorted_by(keyed);
    } else {
        std::vector<std::pair<QString, std::uint32_t>> keyed;
        keyed.reserve(shown_.size());
        for (const std::uint32_t row : shown_) keyed.emplace_back(QString::fromStdString(cell_of(row)).toCaseFolded(), row);
        sorted_by(keyed);
    }
}

QString ConsolidatedRowsModel::rows_as_text(std::vector<int> shown_rows) const {
    std::sort(shown_rows.begin(), shown_rows.end());
    const auto line = [](const std::vector<std::string>& cells) {
        QStringList parts;
        for (const std::string& cell : cells) {
            QString text = QString::fromStdString(cell);
            text.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
            parts << text;
        }
        return parts.join('\t') + '\n';
    };
    if (!rows_) return {};
    QString text = line(rows_->header());
    for (const int shown : shown_rows)
        if (shown >= 0 && shown < rowCount()) text += line(rows_->cells(file_row(shown)));
    return text;
}

std::size_t ConsolidatedRowsModel::file_row(int shown_row) const {
    return arranged_ ? shown_[static_cast<std::size_t>(shown_row)] : static_cast<std::size_t>(shown_row);
}

const std::vector<std::string>& ConsolidatedRowsModel::cells_of(std::size_t row) const {
    if (row != cached_row_) {
        cached_cells_ = rows_->cells(row);
        cached_row_ = row;
    }
    return cached_cells_;
}

int ConsolidatedRowsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !rows_) return 0;
    return static_cast<int>(arranged_ ? shown_.size() : rows_->size());
}

int ConsolidatedRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant ConsolidatedRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !rows_) return {};
    const std::size_t row = file_row(index.row());
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole: {
            const std::vector<std::string>& cells = cells_of(row);
            if (static_cast<std::size_t>(column) >= cells.size()) return {};
            const std::string& cell = cells[static_cast<std::size_t>(column)];
            return QString::fromStdString(is_amount_column(column) ? amount_for_reading(cell, group_, point_)
                                                                   : cell);
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(is_amount_column(column) ? Qt::AlignRight | Qt::AlignVCenter
                                                                              : Qt::AlignLeft | Qt::AlignVCenter));
        case Qt::ToolTipRole: {
            QString text;
            if (const auto found = findings_.find(row); found != findings_.end())
                for (const std::string& finding : found->second)
                    text += (text.isEmpty() ? "" : "\n") + QString::fromStdString(finding);
            if (const auto note = notes_.find(row); note != notes_.end())
                text += (text.isEmpty() ? "" : "\n") + QString::fromStdString(note->second);
            if (text.isEmpty()) return {};
            return text;
        }
        case Qt::BackgroundRole:
            if (findings_.count(row) != 0) return QBrush(QColor(255, 236, 179));  // a pale amber
            return {};
        default:
            return {};
    }
}

QVariant ConsolidatedRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return QString::number(file_row(section) + 1);
    if (section < 0 || static_cast<std::size_t>(section) >= titles_.size()) return {};
    return titles_[static_cast<std::size_t>(section)];
}

}  // namespace quillmere
