#include "app/desktop.h"

#include "report/category_rules.h"

#include "formats/layout_forms.h"

#include <stdexcept>

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include "core/platform.h"
#include "run/consolidation.h"

namespace quillmere {

namespace {

constexpr const char* kFolderSetting = "dialog/folder";

}  // namespace

QString file_dialog_folder(const QSettings& settings) {
    const QString last = settings.value(kFolderSetting).toString();
    return last.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : last;
}

void remember_file_dialog_folder(QSettings& settings, const QString& picked) {
    settings.setValue(kFolderSetting, QFileInfo(picked).absolutePath());
}

QStringList SystemDesktop::pick_files(QWidget& owner, const QString& title,
                                      const QString& filters) {
    const QStringList picked = QFileDialog::getOpenFileNames(&owner, title, file_dialog_folder(settings()), filters);
    if (!picked.isEmpty()) remember_file_dialog_folder(settings(), picked.front());
    return picked;
}

QString SystemDesktop::pick_folder(QWidget& owner, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(&owner, title, start);
}

Desktop::FailedFileAnswer SystemDesktop::ask_skip_file(QWidget& owner, const QString& file_name, const QString& reason) {
    QMessageBox box(QMessageBox::Warning, "File Not Read",
                    "\"" + file_name + "\" cannot be read:\n" + reason +
                        "\n\nSkip this file and read the others, or stop the run? Stop writes nothing: no "
                        "file of this run is written.",
                    QMessageBox::NoButton, &owner);
    QPushButton* skip = box.addButton("&Skip This File", QMessageBox::AcceptRole);
    QPushButton* remove = box.addButton("&Remove from List", QMessageBox::AcceptRole);
    remove->setToolTip("Skip this file and take it out of the list, so that the next run does not ask again");
    QPushButton* stop = box.addButton("S&top", QMessageBox::RejectRole);
    box.setDefaultButton(stop);
    box.setEscapeButton(stop);
    box.exec();
    if (box.clickedButton() == skip) return FailedFileAnswer::skip;
    if (box.clickedButton() == remove) return FailedFileAnswer::remove_from_list;
    return FailedFileAnswer::stop;
}

QString SystemDesktop::pick_save_path(QWidget& owner, const QString& title, const QString& suggested) {
    // A copy never replaces a file: a name that is taken gets a number, and
    // the message after it names the file written.
    return QFileDialog::getSaveFileName(&owner, title, suggested, QString(), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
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

bool SystemDesktop::confirm(QWidget& owner, const QString& title, const QString& text) {
    return QMessageBox::question(&owner, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

QSettings& SystemDesktop::settings() {
    static QSettings stored("Quillmere", "Quillmere");
    return stored;
}

std::filesystem::path SystemDesktop::output_dir() {
    // An installed program's own folder is no place for a person's files.
    if (installed_)
        if (const auto documents = fallback_output_dir()) return *documents;
    return default_output_dir();
}

PdfReading SystemDesktop::pdf_reading() {
    PdfReading reading;
    reading.worker_program = page_reader_program();
    return reading;
}

std::optional<std::filesystem::path> SystemDesktop::fallback_output_dir() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty()) return std::nullopt;
    return std::filesystem::path(documents.toStdU16String()) / "Quillmere Output";
}

void SystemDesktop::open_path(const std::filesystem::path& path) {
    const QString local = QString::fromStdU16String(path.u16string());
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(local))) return;
    // Most often the desktop knows no program for the kind of file.
    const QFileInfo info(local);
    if (info.isDir()) throw std::runtime_error("no file manager to show " + platform::utf8_from_path(path) + " was found");
    throw std::runtime_error("no program to open " + info.suffix().toUpper().toStdString() + " files was found");
}

void SystemDesktop::choose_program_for(const std::filesystem::path& file) { platform::choose_program_for(file); }

std::optional<QString> SystemDesktop::ask_password(QWidget& owner, const QString& file_name,
                                                   bool after_wrong_one) {
    const QString prompt =
        after_wrong_one
            ? "The password did not open \"" + file_name + "\". Enter it again:"
            : "\"" + file_name + "\" is protected by a password. Enter it to read the statement:";
    bool ok = false;
    const QString password =
        QInputDialog::getText(&owner, "Password", prompt, QLineEdit::Password, QString(), &ok);
    if (!ok) return std::nullopt;
    return password;
}

void SystemDesktop::open_folder(const std::filesystem::path& folder) {
    platform::open_folder_in_file_manager(folder);
}

std::filesystem::path SystemDesktop::layouts_folder() { return layouts_directory(); }

std::filesystem::path SystemDesktop::rules_file() {
    const std::filesystem::path settings = platform::settings_directory();
    if (settings.empty()) throw RulesError("there is no settings folder to keep the rules file in");
    return personal_rules_file(settings);
}

}  // namespace quillmere
