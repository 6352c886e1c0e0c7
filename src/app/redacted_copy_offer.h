#pragma once

#include <QString>

class QWidget;

namespace quillmere {

class Desktop;

// "Save a redacted copy…" of a statement that failed or has findings: asks
// where, beside the statement by default, writes the copy and says where it
// went or why it could not be made.
void offer_redacted_copy(QWidget& owner, Desktop& desktop, const QString& statement_path);

}  // namespace quillmere
