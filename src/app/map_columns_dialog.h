#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>

#include "parsers/mapped/mapped_layout.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSettings;
class QSpinBox;
class QTableWidget;

namespace quillmere {

// "Map the Columns": for an export no form reads, the person says which
// column holds what over a grid of its first records, sees at once the rows
// and findings that mapping gives, and saves it as a layout file that later
// runs read such files with. Works with the keyboard alone; remembers its
// size in `settings`.
class MapColumnsDialog : public QDialog {
public:
    // What each column may hold, as its drop-down offers it.
    enum Role { ignore, date, description, withdrawal, deposit, amount_plus_deposit, amount_plus_withdrawal, balance,
                account, currency, category };

    MapColumnsDialog(const QString& path, std::filesystem::path layouts_folder, QSettings& settings,
                     QWidget* parent = nullptr);
    ~MapColumnsDialog() override;

    // The layout file Save wrote; empty before.
    const std::filesystem::path& saved_file() const { return saved_; }
    // The layout as mapped now. Throws LayoutError saying what is missing;
    // a name and a bank are needed only `for_saving`.
    MappedLayout layout(bool for_saving = true) const;

    QTableWidget& grid() const { return *grid_; }
    QComboBox& role_of(int column) const { return *roles_.at(static_cast<std::size_t>(column)); }
    QSpinBox& header_row() const { return *header_row_; }
    QComboBox& date_format() const { return *date_format_; }
    // Newest first, oldest first or by date, as the rows' dates run.
    QComboBox& order() const { return *order_; }
    QLineEdit& layout_name() const { return *name_; }
    QLineEdit& bank_field() const { return *bank_; }
    QComboBox& kind() const { return *kind_; }
    QLineEdit& account_field() const { return *account_; }
    QLineEdit& account_label() const { return *account_label_; }
    QTableWidget& preview() const { return *preview_; }
    QLabel& findings() const { return *findings_; }
    // Writes the layout file and closes the dialog; a mapping that cannot
    // be saved says why and keeps the dialog open.
    void save();

protected:
    void done(int result) override;

private:
    void fill_grid();
    void guess_roles();
    // The label above the table whose next cell holds an account number.
    void guess_account_label();
    // The order the dates of the records below the header run in.
    void guess_order();
    void update_preview();

    QString path_;
    std::filesystem::path folder_;
    QSettings& settings_;
    std::string head_text_;  // the CSV text of the records shown
    std::vector<std::vector<std::string>> records_;
    std::size_t columns_ = 0;
    std::filesystem::path saved_;

    QTableWidget* grid_ = nullptr;
    std::vector<QComboBox*> roles_;
    QSpinBox* header_row_ = nullptr;
    QComboBox* date_format_ = nullptr;
    QComboBox* order_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* bank_ = nullptr;
    QComboBox* kind_ = nullptr;
    QLineEdit* account_ = nullptr;
    QLineEdit* account_label_ = nullptr;
    QLineEdit* currency_ = nullptr;
    QTableWidget* preview_ = nullptr;
    QLabel* findings_ = nullptr;
    QLabel* problem_ = nullptr;
};

}  // namespace quillmere
