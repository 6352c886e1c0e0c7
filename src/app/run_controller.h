#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QObject>

#include "report/output_formats.h"

class QAction;
class QProgressBar;
class QPushButton;
class QWidget;

namespace quillmere {

class Desktop;
class LayoutForms;
struct FileReport;
struct RunReport;

// Starts a run on a thread of its own, so that the window stays live, and
// drives what belongs to it: "Process Statements", which turns into
// "Cancel"; the progress bar; the password prompt of a locked PDF and the
// question whether to skip a file that fails, asked on the window's thread;
// and "Also write", the formats written beside the consolidated file,
// remembered between starts.
class RunController {
public:
    // What the window hears of a run, on its own thread.
    class Listener {
    public:
        virtual void file_done(std::size_t index, const FileReport& file) = 0;
        virtual void cancelling() = 0;
        // `failure` is empty when the run went through.
        virtual void run_ended(const RunReport& report, std::exception_ptr failure) = 0;

    protected:
        ~Listener() = default;
    };

    // Its widgets are made in `parent`; their caller lays them out.
    RunController(QWidget& parent, QWidget& window, Desktop& desktop, Listener& listener);
    // A run still under way is cancelled and waited for.
    ~RunController();
    RunController(const RunController&) = delete;
    RunController& operator=(const RunController&) = delete;

    // Writes into `folder`, or the desktop's fallback folder when it cannot.
    // With `categories`, the person's rules give each row a category; a
    // rules file that cannot be read is shown, and the run does not start:
    // then false. With `transfers`, money moved between the person's own
    // accounts is paired.
    bool start(const std::vector<std::string>& paths, bool skip_overlaps, bool categories, bool transfers,
               const std::filesystem::path& folder);
    void cancel();
    bool running() const { return run != nullptr; }
    // Handles the window's events until the run under way has ended.
    void wait_for_run() const;
    // Whether the window may close now; asks whether to cancel a run under
    // way, and closes the window once a run so cancelled has ended.
    bool may_close();

    // The files of the run that ended which the person asked to take out of
    // the list, as the run was given them.
    std::vector<std::string> take_files_to_remove() { return std::exchange(files_to_remove, {}); }

    QPushButton& process_button() const { return *btn_process; }
    QPushButton& also_write_button() const { return *btn_also_write; }
    QAction& also_write_action(OutputFormat format) const;
    QProgressBar& progress_bar() const { return *progress; }

private:
    class BackgroundRun;

    void create_also_write_menu(QWidget& parent);
    // The button says what is ticked: "Also write: OFX, Excel".
    void show_also_write_choice();
    // The consolidated file, which the Rows tab reads, and those ticked.
    std::vector<OutputFormat> formats_to_write() const;
    void show_running(bool now_running);
    // The layouts folder's layouts; those that cannot be used are named in a box.
    std::shared_ptr<const LayoutForms> read_layouts();
    // A page without text is being read from its picture: OCR takes a
    // second or more a page, so the person sees which.
    void show_picture_page(int page, int pages);
    void file_done(std::size_t index, const FileReport& file, std::size_t rows_so_far);
    void run_ended();

    QWidget& window;
    Desktop& desktop;
    Listener& listener;
    QPushButton* btn_also_write = nullptr;
    std::vector<std::pair<OutputFormat, QAction*>> also_write_actions;
    QPushButton* btn_process = nullptr;
    QProgressBar* progress = nullptr;
    std::unique_ptr<BackgroundRun> run;
    // Receives what the run's thread hands to the window; dropped with any
    // of its messages not yet delivered once the run has ended.
    std::unique_ptr<QObject> run_messages;
    bool close_after_run = false;
    std::vector<std::string> files_to_remove;  // touched on the window's thread only
};

}  // namespace quillmere
