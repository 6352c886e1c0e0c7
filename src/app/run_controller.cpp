#include "app/run_controller.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <thread>

#include <QCoreApplication>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStringList>

#include "app/desktop.h"
#include "app/shown_text.h"
#include "core/cancellation.h"
#include "report/category_rules.h"
#include "report/run_report.h"
#include "run/consolidation.h"

namespace quillmere {
namespace {

constexpr const char* kAlsoWriteSetting = "run/also_write";

// Asks `question` on the window's thread, through `messages`, and waits for
// the answer; a cancelled run stops waiting with RunCancelled.
template <typename Answer>
Answer ask_on_window_thread(QObject* messages, const std::stop_token& stop, std::function<Answer()> question) {
    auto answer = std::make_shared<std::promise<Answer>>();
    std::future<Answer> answered = answer->get_future();
    QMetaObject::invokeMethod(
        messages, [answer, question = std::move(question)] { answer->set_value(question()); },
        Qt::QueuedConnection);
    while (answered.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) throw_if_cancelled(stop);
    return answered.get();
}

}  // namespace

// A run on its own thread; its report and failure are read once it has ended.
class RunController::BackgroundRun {
public:
    BackgroundRun() = default;
    ~BackgroundRun() {
        stop.request_stop();
        if (thread.joinable()) thread.join();
    }
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    std::stop_source stop;
    RunReport report;
    std::exception_ptr failure;
    std::thread thread;
};

RunController::RunController(QWidget& parent, QWidget& window, Desktop& desktop, Listener& listener)
    : window(window), desktop(desktop), listener(listener), run_messages(std::make_unique<QObject>()) {
    create_also_write_menu(parent);
    btn_process = new QPushButton("&Process Statements", &parent);
    btn_process->setObjectName("btn_process");
    // The button says "Cancel" during a run, at the same size.
    btn_process->setMinimumWidth(btn_process->sizeHint().width());
    progress = new QProgressBar(&parent);
    progress->setObjectName("progress");
    progress->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    progress->setVisible(false);
}

RunController::~RunController() {
    // The run's thread is stopped and joined before its messages' receiver goes.
    run.reset();
    run_messages.reset();
}

void RunController::create_also_write_menu(QWidget& parent) {
    btn_also_write = new QPushButton(&parent);
    btn_also_write->setObjectName("btn_also_write");
    btn_also_write->setText("Also &write");
    btn_also_write->setToolTip(
        "Files for accounting and budgeting programs, written beside the consolidated file under the same "
        "name");
    auto* menu = new QMenu(btn_also_write);
    menu->setObjectName("menu_also_write");
    const QStringList remembered = desktop.settings().value(kAlsoWriteSetting).toStringList();
    for (OutputFormat format : kAllOutputFormats) {
        if (format == OutputFormat::consolidated) continue;
        const QString name = QString::fromUtf8(output_format_name(format));
        QAction* action = menu->addAction(QString::fromUtf8(output_format_title(format)));
        action->setObjectName("act_write_" + name);
        action->setCheckable(true);
        action->setChecked(remembered.contains(name));
        also_write_actions.emplace_back(format, action);
        QObject::connect(action, &QAction::toggled, action, [this] {
            QStringList names;
            for (OutputFormat chosen : formats_to_write())
                if (chosen != OutputFormat::consolidated) names.append(QString::fromUtf8(output_format_name(chosen)));
            desktop.settings().setValue(kAlsoWriteSetting, names);
            show_also_write_choice();
        });
    }
    btn_also_write->setMenu(menu);
    show_also_write_choice();
}

void RunController::show_also_write_choice() {
    // Each format's first word: "Excel", "OFX", "YNAB", "hledger".
    QStringList chosen;
    for (OutputFormat format : formats_to_write())
        if (format != OutputFormat::consolidated) chosen.append(QString::fromUtf8(output_format_title(format)).section(' ', 0, 0));
    if (chosen.size() > 2) chosen = QStringList{chosen[0], chosen[1], QString("%1 more").arg(chosen.size() - 2)};
    btn_also_write->setText(chosen.isEmpty() ? QString("Also &write") : "Also &write: " + chosen.join(", "));
}

QAction& RunController::also_write_action(OutputFormat format) const {
    for (const auto& [each, action] : also_write_actions)
        if (each == format) return *action;
    throw std::logic_error("no such format in the menu");
}

std::vector<OutputFormat> RunController::formats_to_write() const {
    std::vector<OutputFormat> formats{OutputFormat::consolidated};
    for (const auto& [format, action] : also_write_actions)
        if (action->isChecked()) formats.push_back(format);
    return formats;
}

void RunController::wait_for_run() const {
    while (running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool RunController::start(const std::vector<std::string>& paths, bool skip_overlaps, bool categories, bool transfers,
                          const std::filesystem::path& folder) {
    // The Spending tab sums the run up by the person's rules, ticked or not;
    // without a readable rules file, only a run that asks for categories
    // stops.
    std::shared_ptr<const CategoryRules> rules;
    try {
        rules = std::make_shared<const CategoryRules>(CategoryRules::from_file(desktop.rules_file()));
    } catch (const RulesError& refused) {
        if (categories) {
            desktop.show_message(window, MessageKind::error, "Rules Not Read",
                                 QString::fromStdString(refused.what()) +
                                     "\n\nMend the rules file, or untick \"Add a Category column\".");
            return false;
        }
        rules = std::make_shared<const CategoryRules>();
    }
    progress->setRange(0, static_cast<int>(paths.size()));
    progress->setValue(0);
    progress->setFormat("0 of " + count_text(paths.size()) + " files");
    close_after_run = false;

    run = std::make_unique<BackgroundRun>();
    show_running(true);
    QObject* messages = run_messages.get();
    const std::stop_token stop = run->stop.get_token();

    RunSettings settings{.pdf_reading = desktop.pdf_reading(),
                         .strict = false,
                         .skip_overlaps = skip_overlaps,
                         .fallback_output_dir = desktop.fallback_output_dir(),
                         .stop = stop,
                         .file_done = {},
                         .skip_failed = {},
                         .layouts = read_layouts(),
                         .formats = formats_to_write(),
                         .categories = categories ? rules : nullptr,
                         .spending = rules};
    settings.match_transfers = transfers;
    // Asked on the window's thread; the run waits for the answer, or a cancel.
    settings.pdf_reading.ask_password = [this, messages, stop](const std::string& path, bool after_wrong_one) {
        return ask_on_window_thread<std::optional<std::string>>(messages, stop, [this, path, after_wrong_one] {
            const std::optional<QString> password =
                desktop.ask_password(window, base_name_of(QString::fromStdString(path)), after_wrong_one);
            return password ? std::optional<std::string>(password->toStdString()) : std::nullopt;
        });
    };
    files_to_remove.clear();
    settings.skip_failed = [this, messages, stop](const std::string& path, const std::string& reason) {
        return ask_on_window_thread<bool>(messages, stop, [this, path, reason] {
            const Desktop::FailedFileAnswer answer = desktop.ask_skip_file(
                window, base_name_of(QString::fromStdString(path)), QString::fromStdString(reason));
            if (answer == Desktop::FailedFileAnswer::remove_from_list) files_to_remove.push_back(path);
            return answer != Desktop::FailedFileAnswer::stop;
        });
    };
    settings.pdf_reading.on_picture_page = [this, messages](int page, int pages) {
        QMetaObject::invokeMethod(
            messages, [this, page, pages] { show_picture_page(page, pages); }, Qt::QueuedConnection);
    };
    settings.file_done = [this, messages](const RunReport& report, std::size_t index) {
        std::size_t rows = 0;
        for (const FileReport& file : report.files) rows += file.rows;
        QMetaObject::invokeMethod(
            messages, [this, index, file = report.files[index], rows] { file_done(index, file, rows); },
            Qt::QueuedConnection);
    };
    BackgroundRun& background = *run;
    background.thread = std::thread([this, &background, messages, paths, folder, settings = std::move(settings)] {
        try {
            consolidate(paths, folder, settings, background.report);
        } catch (...) {
            background.failure = std::current_exception();
        }
        QMetaObject::invokeMethod(messages, [this] { run_ended(); }, Qt::QueuedConnection);
    });
    return true;
}

std::shared_ptr<const LayoutForms> RunController::read_layouts() {
    std::vector<std::string> problems;
    std::vector<MappedLayout> layouts = LayoutForms::read_layouts(desktop.layouts_folder(), {}, problems);
    if (!problems.empty()) {
        QString text = "These layout files are not used:";
        for (const std::string& problem : problems) text += "\n\n" + QString::fromStdString(problem);
        desktop.show_message(window, MessageKind::warning, "Layouts Not Used", text);
    }
    return std::make_shared<const LayoutForms>(std::move(layouts));
}

void RunController::cancel() {
    if (!running()) return;
    run->stop.request_stop();
    btn_process->setEnabled(false);
    listener.cancelling();
}

bool RunController::may_close() {
    if (!running()) return true;
    if (!close_after_run &&
        desktop.confirm(window, "Cancel Run",
                        "Statements are still being processed. Cancel the run and close Quillmere?")) {
        close_after_run = true;
        cancel();
    }
    return false;
}

void RunController::show_running(bool now_running) {
    btn_process->setText(now_running ? "&Cancel" : "&Process Statements");
    btn_process->setEnabled(true);
    btn_also_write->setEnabled(!now_running);
    progress->setVisible(now_running);
}

void RunController::show_picture_page(int page, int pages) {
    progress->setFormat(count_text(static_cast<std::size_t>(progress->value())) + " of " +
                        count_text(static_cast<std::size_t>(progress->maximum())) + " files \u00B7 reading page " +
                        QString::number(page) + " of " + QString::number(pages) + " from its picture");
}

void RunController::file_done(std::size_t index, const FileReport& file, std::size_t rows_so_far) {
    progress->setValue(static_cast<int>(index + 1));
    progress->setFormat(count_text(index + 1) + " of " + count_text(static_cast<std::size_t>(progress->maximum())) +
                        " files \u00B7 " + rows_text(rows_so_far));
    listener.file_done(index, file);
}

void RunController::run_ended() {
    run->thread.join();
    const std::unique_ptr<BackgroundRun> ended = std::move(run);
    show_running(false);
    listener.run_ended(ended->report, ended->failure);
    if (close_after_run) window.close();
}

}  // namespace quillmere
