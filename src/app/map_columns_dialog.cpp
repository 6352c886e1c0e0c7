#include "app/map_columns_dialog.h"

#include <algorithm>
#include <fstream>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/shown_text.h"
#include "core/byte_source.h"
#include "core/csv_writer.h"
#include "core/failure_text.h"
#include "core/file_bytes.h"
#include "core/number_text.h"
#include "core/output_file.h"
#include "core/platform.h"
#include "core/text.h"
#include "parsers/csv_export.h"
#include "parsers/mapped/layout_file.h"
#include "parsers/mapped/mapped_export.h"
#include "report/run_report.h"
#include "sources/workbook.h"

namespace quillmere {
namespace {

constexpr std::size_t kRecordsShown = 50;
constexpr std::size_t kHeadBytes = 64 * 1024;
const char* const kSizeKey = "map_columns/size";

const QStringList& role_titles() {
    static const QStringList kTitles = {"Ignore",  "Date",    "Description", "Withdrawal", "Deposit",
                                        "Amount (+ is deposit)", "Amount (+ is withdrawal)", "Balance",
                                        "Account", "Currency", "Category"};
    return kTitles;
}

// The CSV text of a file's first records: the file's own start, or a
// workbook's first sheet with cells.
std::string head_text(const std::string& path) {
    FileByteSource source(path, kMaxCsvFileSize);
    std::string bytes = read_up_to(source, kHeadBytes);
    if (const auto format = workbook_format(bytes)) {
        WorkbookLimits limits;
        limits.head_bytes = kHeadBytes;
        for (WorkbookSheet& sheet : read_workbook_file(path, *format, limits))
            if (!sheet.csv.empty()) return std::move(sheet.csv);
        return {};
    }
    return bytes;
}

bool has_text(const std::vector<std::string>& record) {
    return std::any_of(record.begin(), record.end(), [](const std::string& cell) { return !trim(cell).empty(); });
}

// The record above the first that holds a date, when it is a row of titles.
int guessed_header(const std::vector<std::vector<std::string>>& records) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        const bool dated = std::any_of(records[i].begin(), records[i].end(), [](const std::string& cell) {
            return guess_date_format({cell}).has_value();
        });
        if (!dated) continue;
        for (std::size_t above = i; above-- > 0;) {
            if (!has_text(records[above])) continue;
            const auto titles = std::count_if(records[above].begin(), records[above].end(), [](const std::string& cell) {
                return !trim(cell).empty() && !read_amount_cell(cell).readable;
            });
            return titles >= 2 ? static_cast<int>(above) + 1 : 0;
        }
        return 0;
    }
    return 0;
}

bool title_has(const std::string& title, std::initializer_list<std::string_view> words) {
    const std::string lower = ascii_lower(title);
    return std::any_of(words.begin(), words.end(), [&lower](std::string_view word) { return contains(lower, word); });
}

}  // namespace

MapColumnsDialog::MapColumnsDialog(const QString& path, std::filesystem::path layouts_folder, QSettings& settings,
                                   QWidget* parent)
    : QDialog(parent), path_(path), folder_(std::move(layouts_folder)), settings_(settings) {
    setObjectName("dlg_map_columns");
    setWindowTitle("Map the Columns");
    setSizeGripEnabled(true);
    try {
        head_text_ = head_text(path.toStdString());
    } catch (const std::exception& failure) {
        head_text_.clear();
        problem_ = new QLabel("Cannot read " + base_name_of(path) + ": " + QString::fromStdString(failure.what()), this);
    }
    const CsvHead head = CsvHead::read(head_text_);
    for (const auto& record : head.records()) {
        if (records_.size() == kRecordsShown) break;
        records_.push_back(record);
        std::size_t used = record.size();
        while (used > 0 && trim(record[used - 1]).empty()) --used;
        columns_ = std::max(columns_, used);
    }

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel("Say what each column of " + base_name_of(path) +
                                 " holds. Quillmere reads files laid out like it this way from now on.",
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    if (problem_ != nullptr) layout->addWidget(problem_);

    auto* form = new QGridLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName("edt_layout_name");
    bank_ = new QLineEdit(this);
    bank_->setObjectName("edt_bank");
    kind_ = new QComboBox(this);
    kind_->setObjectName("cmb_kind");
    kind_->addItems({"Account", "Card"});
    account_ = new QLineEdit(this);
    account_->setObjectName("edt_account");
    account_->setPlaceholderText("the account's name or number, unless a column holds it");
    account_label_ = new QLineEdit(this);
    account_label_->setObjectName("edt_account_label");
    account_label_->setPlaceholderText("the label above the table whose next cell holds the account");
    currency_ = new QLineEdit("SGD", this);
    currency_->setObjectName("edt_currency");
    header_row_ = new QSpinBox(this);
    header_row_->setObjectName("spn_header_row");
    header_row_->setRange(0, static_cast<int>(records_.size()));
    header_row_->setSpecialValueText("none");
    date_format_ = new QComboBox(this);
    date_format_->setObjectName("cmb_date_format");
    date_format_->setEditable(true);
    for (const std::string_view format : common_date_formats()) date_format_->addItem(QString::fromUtf8(format.data(), static_cast<int>(format.size())));
    order_ = new QComboBox(this);
    order_->setObjectName("cmb_order");
    order_->addItems({"Newest first", "Oldest first", "By date"});  // as RowOrder
    const QString stem = QString::fromStdString(std::string(base_name(path.toStdString())));
    name_->setText(stem.left(stem.lastIndexOf('.') > 0 ? stem.lastIndexOf('.') : stem.size()));
    // Two pairs a line, so that the records keep most of the room.
    const std::vector<std::pair<QString, QWidget*>> fields = {
        {"Layout &name:", name_},  {"&Bank:", bank_},           {"&Kind:", kind_},       {"C&urrency:", currency_},
        {"A&ccount:", account_},   {"Account &label:", account_label_}, {"&Header row:", header_row_},
        {"Date &format:", date_format_}, {"Rows &listed:", order_}};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        auto* label = new QLabel(fields[i].first, this);
        label->setBuddy(fields[i].second);
        const int row = static_cast<int>(i / 2);
        const int column = static_cast<int>(i % 2) * 2;
        form->addWidget(label, row, column);
        form->addWidget(fields[i].second, row, column + 1);
    }
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    layout->addLayout(form);

    grid_ = new QTableWidget(static_cast<int>(records_.size()) + 1, static_cast<int>(columns_), this);
    grid_->setObjectName("tbl_records");
    grid_->setTabKeyNavigation(false);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(false);
    grid_->setVerticalHeaderItem(0, new QTableWidgetItem("holds"));
    for (std::size_t column = 0; column < columns_; ++column) {
        auto* role = new QComboBox(grid_);
        role->setObjectName("cmb_role_" + QString::number(column + 1));
        role->addItems(role_titles());
        role->setAccessibleName("Column " + QString::number(column + 1) + " holds");
        grid_->setCellWidget(0, static_cast<int>(column), role);
        roles_.push_back(role);
    }
    fill_grid();
    layout->addWidget(new QLabel("The file's first records, each column's content chosen above it:", this));
    layout->addWidget(grid_, 3);

    preview_ = new QTableWidget(0, static_cast<int>(kColumnTitles.size()), this);
    preview_->setObjectName("tbl_preview");
    preview_->setTabKeyNavigation(false);
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->setWordWrap(false);
    preview_->verticalHeader()->setDefaultSectionSize(preview_->fontMetrics().height() + 6);
    QStringList titles;
    for (const std::string_view title : kColumnTitles) titles << QString::fromUtf8(title.data(), static_cast<int>(title.size()));
    preview_->setHorizontalHeaderLabels(titles);
    layout->addWidget(new QLabel("As the consolidated file would hold them:", this));
    layout->addWidget(preview_, 2);
    findings_ = new QLabel(this);
    findings_->setObjectName("lbl_findings");
    findings_->setWordWrap(true);
    findings_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(findings_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setObjectName("btn_save_layout");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { save(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    header_row_->setValue(guessed_header(records_));
    guess_roles();
    guess_account_label();
    guess_order();
    const auto changed = [this] { update_preview(); };
    for (QComboBox* role : roles_)
        connect(role, &QComboBox::currentIndexChanged, this, [this] {
            guess_order();
            update_preview();
        });
    connect(header_row_, &QSpinBox::valueChanged, this, [this] {
        fill_grid();
        guess_order();
        update_preview();
    });
    connect(date_format_, &QComboBox::currentTextChanged, this, [this] {
        guess_order();
        update_preview();
    });
    connect(order_, &QComboBox::currentIndexChanged, this, changed);
    connect(kind_, &QComboBox::currentIndexChanged, this, changed);
    for (QLineEdit* field : {account_, account_label_, currency_, name_, bank_}) connect(field, &QLineEdit::textChanged, this, changed);
    update_preview();

    resize(settings_.value(kSizeKey, QSize(820, 620)).toSize());
    name_->setFocus();
}

MapColumnsDialog::~MapColumnsDialog() = default;

void MapColumnsDialog::done(int result) {
    settings_.setValue(kSizeKey, size());
    QDialog::done(result);
}

void MapColumnsDialog::fill_grid() {
    const int header = header_row_->value();
    for (std::size_t row = 0; row < records_.size(); ++row) {
        grid_->setVerticalHeaderItem(static_cast<int>(row) + 1, new QTableWidgetItem(QString::number(row + 1)));
        for (std::size_t column = 0; column < columns_; ++column) {
            const std::string& cell = column < records_[row].size() ? records_[row][column] : std::string();
            auto* item = new QTableWidgetItem(QString::fromStdString(one_line_text(cell)));
            // The header row stands out; what is above it is dimmed.
            if (static_cast<int>(row) + 1 == header) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            } else if (static_cast<int>(row) + 1 < header) {
                item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
            }
            grid_->setItem(static_cast<int>(row) + 1, static_cast<int>(column), item);
        }
    }
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 8);
}

void MapColumnsDialog::guess_roles() {
    const int header = header_row_->value();
    std::vector<std::string_view> first_dates;
    bool date_taken = false, balance_taken = false, amount_taken = false;
    for (std::size_t column = 0; column < columns_; ++column) {
        std::vector<std::string_view> cells;
        for (std::size_t row = static_cast<std::size_t>(header); row < records_.size(); ++row)
            if (column < records_[row].size()) cells.push_back(records_[row][column]);
        Role role = ignore;
        const std::string title = header > 0 && column < records_[static_cast<std::size_t>(header) - 1].size()
                                      ? records_[static_cast<std::size_t>(header) - 1][column]
                                      : std::string();
        const auto format = guess_date_format(cells);
        const bool money = !cells.empty() && std::all_of(cells.begin(), cells.end(), [](std::string_view cell) {
            return read_amount_cell(cell).readable;
        });
        if (format && !date_taken) {
            role = date;
            date_taken = true;
            date_format_->setCurrentText(QString::fromStdString(*format));
        } else if (title_has(title, {"balance"})) {
            role = balance;
            balance_taken = true;
        } else if (title_has(title, {"debit", "withdrawal", "money out", "paid out"})) {
            role = withdrawal;
        } else if (title_has(title, {"credit", "deposit", "money in", "paid in"})) {
            role = deposit;
        } else if (title_has(title, {"currency", "ccy"})) {
            role = currency;
        } else if (title_has(title, {"category"})) {
            role = category;
        } else if (title_has(title, {"account", "card"})) {
            role = account;
        } else if (money && !amount_taken && !title_has(title, {"date"})) {
            role = amount_plus_deposit;
            amount_taken = true;
        } else if (money && amount_taken && !balance_taken && header == 0) {
            role = balance;
            balance_taken = true;
        } else if (!money && !format) {
            role = description;
        }
        roles_[column]->setCurrentIndex(role);
    }
}

void MapColumnsDialog::guess_account_label() {
    const std::size_t above = header_row_->value() > 0 ? static_cast<std::size_t>(header_row_->value()) - 1 : 0;
    for (std::size_t row = 0; row < above; ++row) {
        const auto& record = records_[row];
        if (record.size() >= 2 && !trim(record[0]).empty() && account_number_in(record[1])) {
            std::string_view label = trim(record[0]);
            if (label.ends_with(':')) label.remove_suffix(1);
            account_label_->setText(QString::fromStdString(std::string(trim(label))));
            return;
        }
    }
}

void MapColumnsDialog::guess_order() {
    const auto date_column = std::find_if(roles_.begin(), roles_.end(),
                                          [](const QComboBox* role) { return role->currentIndex() == date; });
    if (date_column == roles_.end()) return;
    const std::size_t column = static_cast<std::size_t>(date_column - roles_.begin());
    std::optional<DateFormat> format;
    try {
        format.emplace(date_format_->currentText().trimmed().toStdString());
    } catch (const std::invalid_argument&) {
        return;
    }
    std::vector<int> dates;
    for (std::size_t row = static_cast<std::size_t>(header_row_->value()); row < records_.size(); ++row)
        if (column < records_[row].size())
            if (const auto day = format->read(trim(records_[row][column]))) dates.push_back(*day);
    if (dates.size() < 2 || dates.front() == dates.back()) return;  // the dates cannot tell
    const bool newest_first = dates.front() > dates.back();
    const bool in_order = newest_first ? std::is_sorted(dates.rbegin(), dates.rend())
                                       : std::is_sorted(dates.begin(), dates.end());
    order_->setCurrentIndex(static_cast<int>(!in_order        ? RowOrder::by_date
                                             : newest_first ? RowOrder::newest_first
                                                            : RowOrder::oldest_first));
}

MappedLayout MapColumnsDialog::layout(bool for_saving) const {
    MappedLayout layout;
    layout.name = name_->text().trimmed().toStdString();
    layout.bank = bank_->text().trimmed().toStdString();
    layout.order = static_cast<RowOrder>(order_->currentIndex());
    layout.card = kind_->currentIndex() == 1;
    layout.account = account_->text().trimmed().toStdString();
    layout.account_label = account_label_->text().trimmed().toStdString();
    const std::string fixed_currency = currency_->text().trimmed().toStdString();
    if (!fixed_currency.empty()) layout.currency = fixed_currency;
    try {
        layout.date_format = DateFormat(date_format_->currentText().trimmed().toStdString());
    } catch (const std::invalid_argument& wrong) {
        throw LayoutError(std::string("Date format: ") + wrong.what());
    }
    const int header = header_row_->value();
    const std::vector<std::string>* titles =
        header > 0 ? &records_[static_cast<std::size_t>(header) - 1] : nullptr;
    std::size_t amounts = 0;
    for (std::size_t column = 0; column < columns_; ++column) {
        ColumnRef ref;
        std::string title = titles != nullptr && column < titles->size() ? std::string(trim((*titles)[column])) : std::string();
        // A title that names two columns cannot tell them apart: its place does.
        const bool unique = !title.empty() && std::count_if(titles->begin(), titles->end(), [&title](const std::string& other) {
                                                   return is_column_title(other, title);
                                               }) == 1;
        if (unique) ref.title = title;
        else ref.position = column + 1;
        const auto role = static_cast<Role>(roles_[column]->currentIndex());
        switch (role) {
            case ignore: break;
            case date: layout.date = ref; break;
            case description: layout.description.push_back(ref); break;
            case withdrawal: layout.withdrawal = ref; break;
            case deposit: layout.deposit = ref; break;
            case amount_plus_deposit:
            case amount_plus_withdrawal:
                ++amounts;
                layout.amount = ref;
                layout.amount_sign = role == amount_plus_deposit ? AmountSign::negative_is_withdrawal
                                                                 : AmountSign::negative_is_deposit;
                break;
            case balance: layout.balance = ref; break;
            case account: layout.account_column = ref; break;
            case currency: layout.currency_column = ref; break;
            case category: layout.category_column = ref; break;
        }
        if (role != ignore && unique) layout.header.push_back(title);
        if (header == 0) {
            const bool money = role == withdrawal || role == deposit || role == amount_plus_deposit ||
                               role == amount_plus_withdrawal || role == balance;
            layout.cells.push_back(role == date ? CellKind::date : money ? CellKind::money : CellKind::text);
        }
    }
    if (header > 0 && layout.header.empty()) throw LayoutError("Choose what the columns of the header row hold.");
    if (amounts > 1) throw LayoutError("Only one column can hold a signed amount.");
    if (!layout.date.given()) throw LayoutError("Choose the column that holds the date.");
    if (!layout.amount.given() && !layout.withdrawal.given() && !layout.deposit.given())
        throw LayoutError("Choose the column of the amount, or those of withdrawals and deposits.");
    // The rows are shown before the layout has the names it is saved with.
    if (layout.name.empty()) {
        if (for_saving) throw LayoutError("Give the layout a name.");
        layout.name = "Layout";
    }
    if (layout.bank.empty()) {
        if (for_saving) throw LayoutError("Give the bank's name.");
        layout.bank = "Bank";
    }
    check_layout(layout);
    return layout;
}

void MapColumnsDialog::update_preview() {
    preview_->setRowCount(0);
    MappedLayout mapped;
    try {
        mapped = layout(false);
    } catch (const std::exception& missing) {
        findings_->setText(QString::fromStdString(missing.what()));
        return;
    }
    FileReport report;
    RowCollector rows;
    try {
        TextByteSource source(head_text_);
        ExportListing listing = read_mapped_listing(source, mapped);
        const ExportSummary summary = summarise_mapped_export(mapped, listing);
        FileReportBuilder builder(report, rows);
        hand_on_export(path_.toStdString(), listing, summary, builder, builder);
        builder.finish();
    } catch (const std::exception& failure) {
        findings_->setText(QString::fromStdString(failure_text(failure)));
        return;
    }
    preview_->setRowCount(static_cast<int>(std::min<std::size_t>(rows.rows.size(), kRecordsShown)));
    for (int row = 0; row < preview_->rowCount(); ++row) {
        const TransactionRow& made = rows.rows[static_cast<std::size_t>(row)];
        const auto amount = [](const std::optional<double>& value) {
            return value ? money_text(std::llround(*value * 100.0)) : QString();
        };
        const QStringList cells = {QString::fromStdString(made.source_file_name), QString::fromStdString(made.account_number),
                                   QString::fromStdString(made.transaction_date), QString::fromStdString(made.description),
                                   amount(made.withdrawal_amount), amount(made.deposit_amount),
                                   money_text(std::llround(made.balance * 100.0)), QString::fromStdString(made.currency)};
        for (int column = 0; column < cells.size(); ++column) preview_->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    preview_->resizeColumnsToContents();
    QString text = rows_text(rows.rows.size()) + " from the records shown.";
    for (const Finding& finding : report.findings) text += QString::fromUtf8("\n\u26A0 ") + QString::fromStdString(finding.text);
    findings_->setText(text);
}

void MapColumnsDialog::save() {
    try {
        MappedLayout mapped = layout();
        std::filesystem::create_directories(folder_);
        const std::string file_name = layout_file_name(mapped.name);
        const std::string stem = file_name.substr(0, file_name.size() - 5);
        const std::filesystem::path temporary = temporary_path_for(folder_, file_name);
        {
            std::ofstream out(temporary, std::ios::binary);
            out << layout_file_text(mapped);
            out.close();
            if (!out) throw std::runtime_error("cannot write the layout file into " + platform::utf8_from_path(folder_));
        }
        // A layout file already there is the person's: it is never replaced.
        saved_ = claim_free_name(temporary, folder_, stem, ".toml");
        read_layout_file(saved_);  // what was written reads back
        accept();
    } catch (const std::exception& failure) {
        findings_->setText("Not saved: " + QString::fromStdString(failure_text(failure)));
    }
}

}  // namespace quillmere
