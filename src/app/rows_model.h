#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QString>

#include "core/platform.h"
#include "outputs/written_rows.h"

namespace quillmere {

// The rows of a consolidated file for a table view: the file is mapped (read
// whole on Windows), and a row's cells are read when the view shows it, so
// that a file of a million rows opens at once; the file stays free to be
// renamed or removed meanwhile. Amounts are shown as money in the person's
// language, right-aligned; rows that a check flagged are tinted, with the
// findings as their tooltip. A filter shows the rows whose text holds it;
// the rows can be sorted by a column (amounts as numbers), and put back in
// the file's order.
class ConsolidatedRowsModel : public QAbstractTableModel {
public:
    explicit ConsolidatedRowsModel(QObject* parent = nullptr);
    ~ConsolidatedRowsModel() override;

    // Shows the rows of `file`, the findings by row index, and notes that
    // only the tooltip shows (a transfer's other half); throws
    // std::runtime_error naming the file when it cannot be read.
    void open(const std::filesystem::path& file, std::map<std::size_t, std::vector<std::string>> findings,
              std::map<std::size_t, std::string> notes = {});
    void close();
    // Shows only the rows whose text holds `text` (letters in either case);
    // an empty text shows all.
    void set_filter(const QString& text);
    // Sorted by `column`, rows of one value in the file's order; back in the
    // file's order with `column` -1.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sort_column() const { return sort_column_; }
    Qt::SortOrder sort_order() const { return sort_order_; }
    // The rows shown, filtered or not.
    std::size_t rows_shown() const { return static_cast<std::size_t>(rowCount()); }
    // The rows at `shown_rows` as tab-separated text under the header, one a
    // line, their cells as the file holds them (for Ctrl+C).
    QString rows_as_text(std::vector<int> shown_rows) const;

    std::size_t rows_in_file() const { return rows_ ? rows_->size() : 0; }
    // The file's rows, while one is open.
    const WrittenRows* written() const { return rows_ ? &*rows_ : nullptr; }
    // The row of the file that the view's row `shown_row` shows.
    std::size_t file_row(int shown_row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const std::vector<std::string>& cells_of(std::size_t row) const;
    // Works out `shown_` from the filter and the sort.
    void arrange();

    std::unique_ptr<platform::FileContents> file_;
    std::optional<WrittenRows> rows_;
    std::vector<QString> titles_;
    std::map<std::size_t, std::vector<std::string>> findings_;
    std::map<std::size_t, std::string> notes_;
    std::string filter_;
    int sort_column_ = -1;
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
    bool arranged_ = false;             // whether `shown_` holds the rows shown
    std::vector<std::uint32_t> shown_;  // the rows the filter lets through, in the sort's order
    std::string group_;
    std::string point_;
    mutable std::size_t cached_row_ = SIZE_MAX;
    mutable std::vector<std::string> cached_cells_;
};

}  // namespace quillmere
