#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include <QLabel>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include "app/desktop.h"
#include "report/category_rules.h"

namespace quillmere::testing {

// A desktop whose file dialog answers from a script and which records every
// message box, with the status text shown while it was up.
class ScriptedDesktop : public Desktop {
public:
    struct Box {
        MessageKind kind;
        QString title;
        QString text;
        QString status_while_shown;
    };

    std::deque<QStringList> picks;  // an empty list cancels the dialog
    std::deque<QString> save_paths;  // an empty one cancels the dialog
    QString save_suggested;
    QString dialog_title;
    QString dialog_filters;
    std::vector<Box> boxes;
    std::filesystem::path output;
    std::vector<std::filesystem::path> opened;
    std::vector<std::filesystem::path> opened_paths;  // by "Open File" and "Show in Folder"
    std::optional<std::filesystem::path> fallback;
    std::deque<std::optional<QString>> passwords;  // nothing cancels the prompt
    std::vector<std::pair<QString, bool>> password_prompts;
    bool opening_fails = false;
    std::deque<bool> confirmations;  // Yes or No; none answers No
    std::vector<QString> questions;
    QTemporaryDir settings_folder;
    QSettings stored{settings_folder.filePath("settings.ini"), QSettings::IniFormat};
    QLabel* status = nullptr;
    // Layout files of the tests' own, never the person's.
    QTemporaryDir layouts_dir;
    std::filesystem::path layouts_folder() override { return layouts_dir.path().toStdString(); }
    // The rules file, the tests' own: made from the starter set at first.
    std::filesystem::path rules_file() override {
        return personal_rules_file(settings_folder.filePath("rules").toStdString());
    }

    QStringList pick_files(QWidget&, const QString& title, const QString& filters) override {
        dialog_title = title;
        dialog_filters = filters;
        QStringList next = picks.front();
        picks.pop_front();
        return next;
    }
    QString pick_save_path(QWidget&, const QString&, const QString& suggested) override {
        save_suggested = suggested;
        QString next = save_paths.front();
        save_paths.pop_front();
        return next;
    }
    void show_message(QWidget&, MessageKind kind, const QString& title, const QString& text) override {
        boxes.push_back({kind, title, text, status ? status->text() : QString()});
    }
    bool confirm(QWidget&, const QString&, const QString& text) override {
        questions.push_back(text);
        if (confirmations.empty()) return false;
        const bool yes = confirmations.front();
        confirmations.pop_front();
        return yes;
    }
    QSettings& settings() override { return stored; }
    std::filesystem::path output_dir() override {
        return output;
    }
    void open_folder(const std::filesystem::path& folder) override {
        if (opening_fails) throw std::runtime_error("the shell cannot open " + folder.string());
        opened.push_back(folder);
    }
    std::optional<std::filesystem::path> fallback_output_dir() override { return fallback; }
    PdfReading reading;  // in this process unless a test says otherwise
    PdfReading pdf_reading() override { return reading; }
    // Paths with these extensions have no program ("csv"): opening them fails.
    std::set<std::string> no_program_for;
    std::vector<std::filesystem::path> chosen_programs;  // "Open with" asked for these
    void open_path(const std::filesystem::path& path) override {
        const std::string extension = path.extension().empty() ? std::string() : path.extension().string().substr(1);
        if (no_program_for.count(extension) != 0)
            throw std::runtime_error("no program to open " + extension + " files was found");
        opened_paths.push_back(path);
    }
    void choose_program_for(const std::filesystem::path& file) override { chosen_programs.push_back(file); }
    std::optional<QString> ask_password(QWidget&, const QString& file_name, bool after_wrong_one) override {
        password_prompts.emplace_back(file_name, after_wrong_one);
        if (passwords.empty()) return std::nullopt;
        // Taken apart, not copied whole: GCC takes the copy of an optional
        // QString for one that may be read uninitialised.
        const bool given = passwords.front().has_value();
        const QString password = passwords.front().value_or(QString());
        passwords.pop_front();
        if (!given) return std::nullopt;
        return password;
    }
    std::deque<FailedFileAnswer> skip_answers;  // none answers Stop
    std::vector<std::pair<QString, QString>> skip_questions;  // the file's name and why it failed
    FailedFileAnswer ask_skip_file(QWidget&, const QString& file_name, const QString& reason) override {
        skip_questions.emplace_back(file_name, reason);
        if (skip_answers.empty()) return FailedFileAnswer::stop;
        const FailedFileAnswer answer = skip_answers.front();
        skip_answers.pop_front();
        return answer;
    }
    std::deque<QString> folder_picks;  // an empty one cancels the dialog
    QString folder_start;
    QString pick_folder(QWidget&, const QString&, const QString& start) override {
        folder_start = start;
        QString next = folder_picks.front();
        folder_picks.pop_front();
        return next;
    }
};

}  // namespace quillmere::testing
