#include "app/result_panel.h"

#include <algorithm>
#include <exception>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include "app/desktop.h"
#include "core/failure_text.h"
#include "report/output_formats.h"
#include "report/run_report.h"

namespace quillmere {

ResultPanel::ResultPanel(QWidget& parent, QWidget& window, Desktop& desktop) : window(window), desktop(desktop) {
    lbl_result = new QLabel(&parent);
    lbl_result->setObjectName("lbl_result");
    lbl_result->setWordWrap(true);
    lbl_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Long paths must not widen the window: the label takes the room there is.
    lbl_result->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The file the last run wrote, opened as the file manager would.
    btn_open_file = new QPushButton("&Open File", &parent);
    btn_open_file->setObjectName("btn_open_file");
    btn_open_file->setEnabled(false);
    btn_show_folder = new QPushButton("Show in &Folder", &parent);
    btn_show_folder->setObjectName("btn_show_folder");
    btn_show_folder->setEnabled(false);
    QObject::connect(btn_open_file, &QPushButton::clicked, btn_open_file, [this] { open_written(false); });
    QObject::connect(btn_show_folder, &QPushButton::clicked, btn_show_folder, [this] { open_written(true); });
}

void ResultPanel::show_written_file(const std::filesystem::path& file,
                                    const std::optional<std::string>& fallback_reason) {
    written_file = file;
    const bool written = !file.empty();
    btn_open_file->setEnabled(written);
    btn_show_folder->setEnabled(written);
    // Shown with the system's separators only: a folder Qt gave may hold "/" on Windows.
    const QString path = QDir::toNativeSeparators(QString::fromStdU16String(file.u16string()));
    const QString folder = QDir::toNativeSeparators(QString::fromStdU16String(file.parent_path().u16string()));
    // The folder on one line and the name on the next, as a path has no
    // spaces for the line to break at.
    const QString shown = folder + QDir::separator() + "\n" + QString::fromStdU16String(file.filename().u16string());
    if (!written) {
        lbl_result->clear();
        lbl_result->setToolTip({});
    } else if (fallback_reason) {
        // Not where it usually goes: where, and why.
        const QString why = QString::fromStdString(*fallback_reason) + "; the file went to " + folder + " instead.";
        lbl_result->setText(shown + "\n" + why);
        lbl_result->setToolTip(why);
    } else {
        lbl_result->setText(shown);
        lbl_result->setToolTip(path);
    }
}

void ResultPanel::show_also_written(const RunReport& report) {
    written_workbook.clear();
    for (const WrittenOutput& output : report.written)
        if (output.format == OutputFormat::xlsx) written_workbook = output.path;
    QStringList written;
    for (OutputFormat format : kAllOutputFormats) {
        if (format == OutputFormat::consolidated) continue;
        const auto files = std::count_if(report.written.begin(), report.written.end(),
                                         [format](const WrittenOutput& output) { return output.format == format; });
        if (files == 0) continue;
        const QString title = QString::fromUtf8(output_format_title(format));
        // Only YNAB's format writes a file per account: "6 YNAB files".
        written.append(files == 1 ? title
                                  : QString("%1 %2 files (one per account)").arg(files).arg(title.section(' ', 0, 0)));
    }
    if (written.isEmpty()) return;
    const QString last = written.takeLast();
    lbl_result->setText(lbl_result->text() + "\nAlso written beside it: " +
                        (written.isEmpty() ? last : written.join(", ") + " and " + last));
}

void ResultPanel::open_written(bool folder) {
    if (written_file.empty()) return;
    try {
        desktop.open_path(folder ? written_file.parent_path() : written_file);
        return;
    } catch (const std::exception& failure) {
        if (!folder && open_elsewise()) return;
        desktop.show_message(window, MessageKind::error, "Error",
                             "An error occurred: " + QString::fromStdString(failure_text(failure)));
    }
}

bool ResultPanel::open_elsewise() {
    // No program for CSV files: the workbook written beside it, which Excel
    // or LibreOffice opens, else the person's choice of program.
    if (!written_workbook.empty()) {
        try {
            desktop.open_path(written_workbook);
            return true;
        } catch (const std::exception&) {
        }
    }
    try {
        desktop.choose_program_for(written_file);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace quillmere
