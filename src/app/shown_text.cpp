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

QString money_text(long long cents) {
    const bool negative = cents < 0;
    unsigned long long whole = static_cast<unsigned long long>(negative ? -cents : cents);
    const unsigned long long fraction = whole % 100;
    whole /= 100;
    QString digits = QString::number(whole);
    for (int at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, ',');
    return (negative ? "-" : "") + digits + '.' + QString("%1").arg(fraction, 2, 10, QChar('0'));
}

QString base_name_of(const QString& path) {
    return QString::fromStdString(std::string(base_name(path.toStdString())));
}

}  // namespace quillmere
