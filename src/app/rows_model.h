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
// findings as their tooltip. A filter shows the rows whose text holds it.
class ConsolidatedRowsModel : public QAbstractTableModel {
public:
    explicit ConsolidatedRowsModel(QObject* parent = nullptr);
    ~ConsolidatedRowsModel() override;

    // Shows the rows of `file`, the findings by row index; throws
    // std::runtime_error naming the file when it cannot be read.
    void open(const std::filesystem::path& file, std::map<std::size_t, std::vector<std::string>> findings);
    void close();
    // Shows only the rows whose text holds `text` (letters in either case);
    // an empty text shows all.
    void set_filter(const QString& text);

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

    std::unique_ptr<platform::FileContents> file_;
    std::optional<WrittenRows> rows_;
    std::vector<QString> titles_;
    std::map<std::size_t, std::vector<std::string>> findings_;
    bool filtered_ = false;
    std::vector<std::uint32_t> shown_;  // the rows the filter lets through
    std::string group_;
    std::string point_;
    mutable std::size_t cached_row_ = SIZE_MAX;
    mutable std::vector<std::string> cached_cells_;
};

}  // namespace quillmere
