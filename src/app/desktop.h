#pragma once

#include <filesystem>
#include <optional>

#include <QString>
#include <QStringList>

#include "sources/pdf_pages.h"

class QSettings;
class QWidget;

namespace quillmere {

enum class MessageKind { warning, information, error };

// What the window asks of the desktop around it: the file dialog, message
// boxes, where the consolidated file goes and the file manager. Tests put a
// scripted desktop in its place.
class Desktop {
public:
    virtual ~Desktop() = default;

    // The files picked in a modal dialog, or none when it was cancelled.
    virtual QStringList pick_files(QWidget& owner, const QString& title,
                                   const QString& filters) = 0;
    // A path to save a file under, picked in a modal dialog that starts at
    // `suggested`; empty when it was cancelled.
    virtual QString pick_save_path(QWidget& owner, const QString& title, const QString& suggested) = 0;
    // A modal box with one OK button; returns when it was dismissed.
    virtual void show_message(QWidget& owner, MessageKind kind, const QString& title,
                              const QString& text) = 0;
    // A modal question answered Yes or No; true for Yes.
    virtual bool confirm(QWidget& owner, const QString& title, const QString& text) = 0;
    // Where the window keeps what it remembers across starts.
    virtual QSettings& settings() = 0;
    virtual std::filesystem::path output_dir() = 0;
    // Throws std::exception when the folder cannot be shown.
    virtual void open_folder(const std::filesystem::path& folder) = 0;
    // How statement PDFs are read; in this process unless a desktop says so.
    virtual PdfReading pdf_reading() { return {}; }
    // Where the file goes when the rights to output_dir() or a read-only
    // disk keep it out of there; none unless a desktop says so.
    virtual std::optional<std::filesystem::path> fallback_output_dir() { return std::nullopt; }
    // Asks for the password of a locked PDF, `file_name`, with its echo
    // hidden; nothing when the person cancels. `after_wrong_one` says that
    // the last one given did not open it.
    virtual std::optional<QString> ask_password(QWidget& owner, const QString& file_name,
                                                bool after_wrong_one) = 0;
    // Opens a file or folder as a double-click in the file manager would.
    // Throws std::exception when it cannot.
    virtual void open_path(const std::filesystem::path& path) = 0;
    // Asks which program should open `file`, where the desktop can. Throws
    // std::exception when it cannot.
    virtual void choose_program_for(const std::filesystem::path& file) = 0;
    // A file of a run, `file_name`, failed for `reason`: skip it and read the
    // others, skip it and take it out of the list too, or stop the run (the
    // default answer, and Escape's).
    enum class FailedFileAnswer { stop, skip, remove_from_list };
    virtual FailedFileAnswer ask_skip_file(QWidget& owner, const QString& file_name, const QString& reason) = 0;
    // A folder picked in a modal dialog that starts at `start`; empty when
    // it was cancelled.
    virtual QString pick_folder(QWidget& owner, const QString& title, const QString& start) = 0;
    // The folder of the person's layout files, which runs read exports that
    // no built-in form knows with.
    virtual std::filesystem::path layouts_folder() = 0;
    // The person's rules file, which gives rows their categories, made from
    // the starter set the first time. Throws RulesError when it cannot be.
    virtual std::filesystem::path rules_file() = 0;
};

// Where the file dialog opens: where the person last picked from, else
// their Documents folder (rather than the program's working folder).
QString file_dialog_folder(const QSettings& settings);
// Remembers the folder of `picked`, the first file picked.
void remember_file_dialog_folder(QSettings& settings, const QString& picked);

// The real desktop: native dialogs, the folder "Output" beside the program
// (or "Quillmere Output" in Documents for an installed program), and the
// file manager on Windows.
class SystemDesktop : public Desktop {
public:
    explicit SystemDesktop(bool installed = false) : installed_(installed) {}

    QStringList pick_files(QWidget& owner, const QString& title, const QString& filters) override;
    QString pick_save_path(QWidget& owner, const QString& title, const QString& suggested) override;
    void show_message(QWidget& owner, MessageKind kind, const QString& title,
                      const QString& text) override;
    bool confirm(QWidget& owner, const QString& title, const QString& text) override;
    // The person's own settings of the program (the registry on Windows).
    QSettings& settings() override;
    std::filesystem::path output_dir() override;
    void open_folder(const std::filesystem::path& folder) override;
    // In worker processes started from this program, with the time limit.
    PdfReading pdf_reading() override;
    // "Quillmere Output" in the user's Documents folder.
    std::optional<std::filesystem::path> fallback_output_dir() override;
    void open_path(const std::filesystem::path& path) override;
    void choose_program_for(const std::filesystem::path& file) override;
    std::optional<QString> ask_password(QWidget& owner, const QString& file_name,
                                        bool after_wrong_one) override;
    FailedFileAnswer ask_skip_file(QWidget& owner, const QString& file_name, const QString& reason) override;
    QString pick_folder(QWidget& owner, const QString& title, const QString& start) override;
    std::filesystem::path layouts_folder() override;
    std::filesystem::path rules_file() override;

private:
    bool installed_;
};

}  // namespace quillmere
