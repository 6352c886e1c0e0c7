#pragma once

#include <cstddef>

#include <QLocale>
#include <QString>

namespace quillmere {

// The person's language for numbers; English where the system names none
// (the C locale), which would write them without separators.
QLocale reading_locale();

// A count as the person's language writes it, with thousands separators.
QString count_text(std::size_t count);

// "1 row", "4,512 rows".
QString rows_text(std::size_t rows);

// Cents as money is read: "-1,234.56".
QString money_text(long long cents);

// The file name of a path, with its extension.
QString base_name_of(const QString& path);

}  // namespace quillmere
