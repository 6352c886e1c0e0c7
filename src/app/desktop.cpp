#include "app/desktop.h"

#include <QFileDialog>
#include <QMessageBox>

#include "core/platform.h"
#include "run/consolidation.h"

namespace quillmere {

QStringList SystemDesktop::pick_files(QWidget& owner, const QString& title,
                                      const QString& filters) {
    return QFileDialog::getOpenFileNames(&owner, title, QString(), filters);
}

void SystemDesktop::show_message(QWidget& owner, MessageKind kind, const QString& title,
                                 const QString& text) {
    switch (kind) {
        case MessageKind::warning:
            QMessageBox::warning(&owner, title, text);
            break;
        case MessageKind::information:
            QMessageBox::information(&owner, title, text);
            break;
        case MessageKind::error:
            QMessageBox::critical(&owner, title, text);
            break;
    }
}

std::filesystem::path SystemDesktop::output_dir() { return default_output_dir(); }

PdfReading SystemDesktop::pdf_reading() {
    PdfReading reading;
    reading.worker_program = platform::executable_path();
    return reading;
}

void SystemDesktop::open_folder(const std::filesystem::path& folder) {
    platform::open_folder_in_file_manager(folder);
}

}  // namespace quillmere
