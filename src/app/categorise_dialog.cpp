#include "app/categorise_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/shown_text.h"
#include "report/spending.h"
#include "run/written_categories.h"

namespace quillmere {

CategoriseDialog::CategoriseDialog(QWidget& owner, const QString& description, const CategoryRules& rules,
                                   const WrittenRows& rows)
    : QDialog(&owner), rules(rules), rows(rows) {
    setWindowTitle("Categorise Rows Like This");
    auto* form = new QFormLayout(this);
    auto* row = new QLabel(description, this);
    row->setObjectName("lbl_description");
    row->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow("Row:", row);
    const std::string payee = payee_of(description.toStdString());
    edit_pattern = new QLineEdit(payee.empty() ? description.simplified() : QString::fromStdString(payee), this);
    edit_pattern->setObjectName("edit_pattern");
    edit_pattern->setToolTip("Rows whose description holds this text, letters of either case alike; "
                             "with a *, the whole description, * standing for any characters.");
    form->addRow("&Description holds:", edit_pattern);
    combo_category = new QComboBox(this);
    combo_category->setObjectName("combo_category");
    combo_category->setEditable(true);
    for (const std::string& category : rules.categories()) combo_category->addItem(QString::fromStdString(category));
    combo_category->setCurrentText(QString());
    combo_category->lineEdit()->setPlaceholderText("Food:Groceries");
    form->addRow("&Category:", combo_category);
    lbl_count = new QLabel(this);
    lbl_count->setObjectName("lbl_count");
    form->addRow(QString(), lbl_count);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    QPushButton* save = buttons->button(QDialogButtonBox::Save);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Counted once typing pauses: a run may have a million rows.
    count_timer = new QTimer(this);
    count_timer->setSingleShot(true);
    count_timer->setInterval(250);
    connect(count_timer, &QTimer::timeout, this, [this] { count_now(); });
    const auto changed = [this, save] {
        save->setEnabled(is_valid(rule()));
        count_timer->start();
    };
    connect(edit_pattern, &QLineEdit::textChanged, this, changed);
    connect(combo_category, &QComboBox::currentTextChanged, this, changed);
    changed();
}

// Whether a rules file takes the rule as it is written.
bool CategoriseDialog::is_valid(const CategoryRule& rule) {
    try {
        (void)CategoryRules::from_text(rule_file_text(rule), "rules.toml");
        return true;
    } catch (const RulesError&) {
        return false;
    }
}

CategoryRule CategoriseDialog::rule() const {
    CategoryRule rule;
    rule.category = combo_category->currentText().trimmed().toStdString();
    rule.description = {edit_pattern->text().trimmed().toStdString()};
    return rule;
}

void CategoriseDialog::count_now() {
    count_timer->stop();
    const CategoryRule proposed = rule();
    if (!is_valid(proposed)) {
        lbl_count->setText("Give a text the description holds and a category, parts apart by colons.");
        return;
    }
    std::vector<CategoryRule> list{proposed};
    list.insert(list.end(), rules.rules().begin(), rules.rules().end());
    const std::size_t changed = rows_changed(rows, rules, CategoryRules(std::move(list)));
    lbl_count->setText(rows_text(changed) + (changed == 1 ? " of this run gets" : " of this run get") +
                       " another category");
}

}  // namespace quillmere
