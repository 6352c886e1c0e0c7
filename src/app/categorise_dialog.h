#pragma once

#include <QDialog>

#include "report/category_rules.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace quillmere {

class WrittenRows;

// "Categorise Rows Like This": a rule proposed from a row's description (the
// payee's name, without numbers, dates and references), the category chosen
// from the rules' own or typed, and how many rows of the run it would give
// another category. Save is the caller's: rule() is the rule.
class CategoriseDialog : public QDialog {
public:
    CategoriseDialog(QWidget& owner, const QString& description, const CategoryRules& rules, const WrittenRows& rows);

    // The rule as the dialog stands, to go before the others.
    CategoryRule rule() const;
    QLineEdit& pattern() const { return *edit_pattern; }
    QComboBox& category() const { return *combo_category; }
    QLabel& count() const { return *lbl_count; }
    // Works the count out now rather than when typing pauses.
    void count_now();

private:
    static bool is_valid(const CategoryRule& rule);

    const CategoryRules& rules;
    const WrittenRows& rows;
    QLineEdit* edit_pattern = nullptr;
    QComboBox* combo_category = nullptr;
    QLabel* lbl_count = nullptr;
    QTimer* count_timer = nullptr;
};

}  // namespace quillmere
