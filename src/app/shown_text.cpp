#include "app/shown_text.h"

#include <string>

#include "core/text.h"

namespace quillmere {

QLocale reading_locale() {
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
}

QString count_text(std::size_t count) { return reading_locale().toString(static_cast<qulonglong>(count)); }

QString rows_text(std::size_t rows) { return count_text(rows) + (rows == 1 ? " row" : " rows"); }

QString base_name_of(const QString& path) {
    return QString::fromStdString(std::string(base_name(path.toStdString())));
}

}  // namespace quillmere
