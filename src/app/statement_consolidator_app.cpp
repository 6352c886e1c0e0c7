#include "app/statement_consolidator_app.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <initializer_list>
#include <string>
#include <vector>

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStyleFactory>
#include <QTabWidget>

#include "app/box_layout.h"
#include "app/categorise_dialog.h"
#include "app/desktop.h"
#include "app/file_list.h"
#include "app/map_columns_dialog.h"
#include "app/output_folder_line.h"
#include "app/redacted_copy_offer.h"
#include "app/result_panel.h"
#include "app/rows_tab.h"
#include "app/spending_tab.h"
#include "core/cancellation.h"
#include "core/failure_text.h"
#include "core/file_bytes.h"
#include "core/output_file.h"
#include "report/run_report.h"
#include "run/consolidation.h"
#include "run/written_categories.h"

namespace quillmere {

// While a run is under way, a request to close the window asks whether to
// cancel the run; the window closes once the cancelled run has ended.
class StatementConsolidatorApp::CloseGuard : public QObject {
public:
    CloseGuard(QWidget& window, StatementConsolidatorApp& app) : QObject(&window), app_(app) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && !app_.runs->may_close()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    StatementConsolidatorApp& app_;
};

namespace {

// The program's icon in the sizes made at build time.
QIcon program_icon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 256})
        icon.addFile(QString(":/icons/quillmere-%1.png").arg(size), QSize(size, size));
    return icon;
}

constexpr const char* kSkipOverlapsSetting = "run/skip_overlaps";
constexpr const char* kCategoriesSetting = "run/categories";
constexpr const char* kTransfersSetting = "run/transfers";

// "Completed!", or with the files that gave no rows and those the person
// chose to leave out.
QString completed_text(const RunReport& report) {
    const auto skipped = std::count_if(report.files.begin(), report.files.end(), [](const FileReport& file) {
        return file.outcome == FileOutcome::skipped && file.kind != StatementKind::unsupported;
    });
    const auto without_rows = std::count_if(report.files.begin(), report.files.end(),
                                            [](const FileReport& file) { return file.outcome == FileOutcome::no_rows; });
    if (skipped == 0 && without_rows == 0) return "Completed!";
    const auto files = [](long count) { return QString("%1 file%2").arg(count).arg(count == 1 ? "" : "s"); };
    QStringList parts;
    if (without_rows != 0) parts << files(without_rows) + " gave no rows";
    if (skipped != 0) parts << files(skipped) + " skipped";
    return QString("Completed \u2014 ") + parts.join(", ");
}
constexpr const char* kGeometrySetting = "window/geometry";

}  // namespace

StatementConsolidatorApp::StatementConsolidatorApp(QWidget& root, Desktop& desktop) : root(root), desktop(desktop) {
    root.setWindowTitle("Quillmere");
    root.setWindowIcon(program_icon());
    root.resize(600, 450);
    // Windows 10 and 11 draw their own controls (the style plugin shipped
    // beside the program); everywhere else one plain style for all.
    QStyle* windows_look = QGuiApplication::platformName() == "windows" ? QStyleFactory::create("windowsvista") : nullptr;
    QApplication::setStyle(windows_look != nullptr ? windows_look : QStyleFactory::create("Fusion"));
    new CloseGuard(root, *this);  // a child of the window, which owns it
    create_widgets();
    root.restoreGeometry(desktop.settings().value(kGeometrySetting).toByteArray());
}

StatementConsolidatorApp::~StatementConsolidatorApp() {
    desktop.settings().setValue(kGeometrySetting, root.saveGeometry());
}

void StatementConsolidatorApp::create_widgets() {
    QBoxLayout& window_layout = new_layout(root, QBoxLayout::TopToBottom, 0);
    // The window has no minimum size of its own.
    window_layout.setSizeConstraint(QLayout::SetNoConstraint);

    auto* frame_top = new QFrame(&root);
    frame_top->setObjectName("frame_top");
    QBoxLayout& top_layout = new_layout(*frame_top, QBoxLayout::TopToBottom, 10);
    window_layout.addWidget(frame_top, 1);

    auto* lbl_instruction = new QLabel("1. Upload your Bank Statement PDFs:", frame_top);
    lbl_instruction->setObjectName("lbl_instruction");
    place(top_layout, *lbl_instruction, 0, 0, 0, 5, 0, Qt::AlignLeft);

    // The statements, and after a run the rows it wrote.
    tabs = new QTabWidget(frame_top);
    tabs->setObjectName("tabs");
    tabs->setDocumentMode(true);
    place(top_layout, *tabs, 5, 5, 5, 5, 1);
    // Outcomes and the file written belong to the list as it was run.
    files = std::make_unique<StatementFileList>(
        *tabs, root,
        [this] {
            result->clear();
            rows->hide();
            spending->hide();
        },
        [this](const QString& path) { offer_redacted_copy(root, desktop, path); },
        [this](const QString& path) { map_columns(path); });
    tabs->addTab(&files->widget(), "&Statements");
    rows = std::make_unique<RowsTab>(*tabs, [this](std::size_t row) { categorise_like(row); });
    spending = std::make_unique<SpendingTab>(*tabs);

    auto* btn_frame = new QWidget(frame_top);
    btn_frame->setObjectName("btn_frame");
    QBoxLayout& button_layout = new_layout(*btn_frame, QBoxLayout::LeftToRight, 0);
    place(top_layout, *btn_frame, 0, 5, 0, 5);

    btn_add = new QPushButton("&Add Files...", btn_frame);
    btn_add->setObjectName("btn_add");
    place(button_layout, *btn_add, 5, 0, 5, 0);
    btn_clear = new QPushButton("C&lear List", btn_frame);
    btn_clear->setObjectName("btn_clear");
    place(button_layout, *btn_clear, 5, 0, 5, 0);
    button_layout.addStretch(1);

    // The run's three ticks, side by side.
    auto* ticks_frame = new QWidget(frame_top);
    ticks_frame->setObjectName("ticks_frame");
    QBoxLayout& ticks_layout = new_layout(*ticks_frame, QBoxLayout::LeftToRight, 0);
    place(top_layout, *ticks_frame, 5, 5, 5, 0);
    chk_skip_overlaps = new QCheckBox("Leave out rows already in an &earlier file", ticks_frame);
    chk_skip_overlaps->setObjectName("chk_skip_overlaps");
    chk_skip_overlaps->setToolTip(
        "Rows that repeat rows of a file higher in the list, as overlapping statements do, "
        "are written once.");
    chk_skip_overlaps->setChecked(desktop.settings().value(kSkipOverlapsSetting, false).toBool());
    place(ticks_layout, *chk_skip_overlaps, 0, 0, 15, 0, 0, Qt::AlignLeft);
    QObject::connect(chk_skip_overlaps, &QCheckBox::toggled, chk_skip_overlaps,
                     [this](bool checked) { this->desktop.settings().setValue(kSkipOverlapsSetting, checked); });

    chk_categories = new QCheckBox("Add a &Category column", ticks_frame);
    chk_categories->setObjectName("chk_categories");
    chk_categories->setToolTip(
        "Each row gets a category from your rules file (rules.toml in the settings folder): in a column of its "
        "own, in the QIF file and in the hledger and beancount files.");
    chk_categories->setChecked(desktop.settings().value(kCategoriesSetting, false).toBool());
    place(ticks_layout, *chk_categories, 0, 0, 15, 0, 0, Qt::AlignLeft);
    QObject::connect(chk_categories, &QCheckBox::toggled, chk_categories,
                     [this](bool checked) { this->desktop.settings().setValue(kCategoriesSetting, checked); });

    chk_transfers = new QCheckBox("Pair &transfers", ticks_frame);
    chk_transfers->setObjectName("chk_transfers");
    chk_transfers->setToolTip(
        "Money moved between your own accounts, and card bills paid from an account, are paired across the "
        "files: the Spending tab leaves them out of spending and income, the journals, QIF and YNAB book them "
        "as transfers, and the Category column calls them \"Transfers\".");
    chk_transfers->setChecked(desktop.settings().value(kTransfersSetting, true).toBool());
    place(ticks_layout, *chk_transfers, 0, 0, 0, 0, 0, Qt::AlignLeft);
    ticks_layout.addStretch(1);
    QObject::connect(chk_transfers, &QCheckBox::toggled, chk_transfers,
                     [this](bool checked) { this->desktop.settings().setValue(kTransfersSetting, checked); });

    auto* save_to_frame = new QWidget(frame_top);
    save_to_frame->setObjectName("save_to_frame");
    QBoxLayout& save_to_layout = new_layout(*save_to_frame, QBoxLayout::LeftToRight, 0);
    save_to = std::make_unique<OutputFolderLine>(*save_to_frame, root, desktop);
    place(save_to_layout, save_to->label(), 5, 0, 5, 0, 1, Qt::AlignVCenter);
    place(save_to_layout, save_to->change_button(), 5, 0, 5, 0);
    place(top_layout, *save_to_frame, 0, 5, 0, 0);

    auto* frame_bottom = new QFrame(&root);
    frame_bottom->setObjectName("frame_bottom");
    frame_bottom->setFrameShape(QFrame::HLine);
    frame_bottom->setFrameShadow(QFrame::Sunken);
    place(window_layout, *frame_bottom, 0, 10, 0, 10);

    auto* frame_action = new QWidget(&root);
    frame_action->setObjectName("frame_action");
    QBoxLayout& action_rows = new_layout(*frame_action, QBoxLayout::TopToBottom, 10);
    auto& action_layout = *new QHBoxLayout;
    action_layout.setSpacing(0);
    action_rows.addLayout(&action_layout);
    window_layout.addWidget(frame_action);

    lbl_status = new QLabel("Ready", frame_action);
    lbl_status->setObjectName("lbl_status");
    place(action_layout, *lbl_status, 5, 0, 5, 0, 1, Qt::AlignVCenter);
    RunController::Listener& listener = *this;
    runs = std::make_unique<RunController>(*frame_action, root, desktop, listener);
    place(action_layout, runs->also_write_button(), 5, 10, 0, 10);
    place(action_layout, runs->process_button(), 5, 10, 5, 10);
    // Under the status: the whole path of the file written, and why it went
    // elsewhere when it did, readable without hovering, with the buttons that
    // open it; the progress during a run, in the same place, as only one
    // shows at a time.
    result = std::make_unique<ResultPanel>(*frame_action, root, desktop);
    auto& result_layout = *new QHBoxLayout;
    result_layout.setSpacing(0);
    action_rows.addLayout(&result_layout);
    auto* result_box = new QVBoxLayout;
    result_box->setContentsMargins(5, 0, 5, 0);
    result_box->setSpacing(0);
    result_box->addWidget(&result->label());
    result_box->addWidget(&runs->progress_bar());
    result_layout.addLayout(result_box, 1);
    place(result_layout, result->open_file_button(), 5, 0, 0, 0);
    place(result_layout, result->show_folder_button(), 5, 0, 5, 0);

    auto* add_shortcut = new QShortcut(QKeySequence::Open, &root);
    QObject::connect(add_shortcut, &QShortcut::activated, &root, [this] {
        if (!running()) add_files();
    });
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* process_shortcut = new QShortcut(keys, &root);
        QObject::connect(process_shortcut, &QShortcut::activated, &root, [this] {
            if (!running()) process_files();
        });
    }

    // Enter presses the button that has the focus.
    for (QPushButton* button : {btn_add, btn_clear, &save_to->change_button(), &result->open_file_button(),
                                &result->show_folder_button(), &runs->also_write_button(), &runs->process_button()})
        button->setAutoDefault(true);
    QObject::connect(btn_add, &QPushButton::clicked, btn_add, [this] { add_files(); });
    QObject::connect(btn_clear, &QPushButton::clicked, btn_clear, [this] { clear_files(); });
    QObject::connect(&runs->process_button(), &QPushButton::clicked, &runs->process_button(),
                     [this] { process_files(); });
}

void StatementConsolidatorApp::add_files() {
    add_paths(desktop.pick_files(root, "Select Bank Statements",
                                 "All Supported (*.pdf *.csv *.xls *.xlsx);;PDF Files (*.pdf);;CSV Files (*.csv);;"
                                 "Excel Workbooks (*.xls *.xlsx)"));
}

void StatementConsolidatorApp::add_paths(const QStringList& paths) { files->add_paths(paths); }
void StatementConsolidatorApp::add_dropped(const QStringList& paths) { files->add_dropped(paths); }
void StatementConsolidatorApp::remove_selected() { files->remove_selected(); }
void StatementConsolidatorApp::clear_files() { files->clear(); }
void StatementConsolidatorApp::undo_removal() { files->undo_removal(); }

bool StatementConsolidatorApp::running() const { return runs->running(); }
void StatementConsolidatorApp::wait_for_run() const { runs->wait_for_run(); }

const QStringList& StatementConsolidatorApp::picked_paths() const { return files->paths(); }
QListWidget& StatementConsolidatorApp::list() const { return files->widget(); }
QLabel& StatementConsolidatorApp::result_label() const { return result->label(); }
QPushButton& StatementConsolidatorApp::process_button() const { return runs->process_button(); }
QProgressBar& StatementConsolidatorApp::progress_bar() const { return runs->progress_bar(); }
QPushButton& StatementConsolidatorApp::also_write_button() const { return runs->also_write_button(); }
QAction& StatementConsolidatorApp::also_write_action(OutputFormat format) const {
    return runs->also_write_action(format);
}
QTableView& StatementConsolidatorApp::rows_table() const { return rows->table(); }
QLabel& StatementConsolidatorApp::rows_summary() const { return rows->summary(); }
QLineEdit& StatementConsolidatorApp::rows_filter() const { return rows->filter(); }

void StatementConsolidatorApp::process_files() {
    if (running()) {
        runs->cancel();
        return;
    }
    if (files->paths().isEmpty()) {
        desktop.show_message(root, MessageKind::warning, "No Files", "Please add at least one PDF file.");
        return;
    }
    start_run();
}

void StatementConsolidatorApp::map_columns(const QString& path) {
    if (running()) return;
    MapColumnsDialog dialog(path, desktop.layouts_folder(), desktop.settings(), &root);
    if (map_columns_opened) map_columns_opened(dialog);
    if (dialog.exec() != QDialog::Accepted) return;
    // The file, and any other laid out like it, is read again with the layout.
    start_run();
}

void StatementConsolidatorApp::start_run() {
    std::vector<std::string> paths;
    for (const QString& path : files->paths()) paths.push_back(path.toStdString());
    // Outcomes of an earlier run go; this run's come as its files are done.
    files->clear_outcomes();
    lbl_status->setText("Processing...");
    result->clear();
    rows->hide();
    spending->hide();
    if (!runs->start(paths, chk_skip_overlaps->isChecked(), chk_categories->isChecked(), chk_transfers->isChecked(),
                     save_to->folder())) {
        lbl_status->setText("Ready");
        return;
    }
    lock_inputs(true);
}

void StatementConsolidatorApp::lock_inputs(bool locked) {
    for (QWidget* input : std::initializer_list<QWidget*>{&files->widget(), btn_add, btn_clear, chk_skip_overlaps,
                                                          chk_categories, chk_transfers, &save_to->change_button()})
        input->setEnabled(!locked);
    result->label().setVisible(!locked);
    if (locked) {
        root.setCursor(Qt::BusyCursor);
    } else {
        root.unsetCursor();
    }
}

void StatementConsolidatorApp::file_done(std::size_t index, const FileReport& file) {
    files->show_outcome(index, file, nullptr);
}

void StatementConsolidatorApp::cancelling() { lbl_status->setText("Cancelling..."); }

void StatementConsolidatorApp::run_ended(const RunReport& report, std::exception_ptr failure) {
    for (std::size_t i = 0; i < report.files.size(); ++i) files->show_outcome(i, report.files[i], &report);
    for (const std::string& path : runs->take_files_to_remove()) files->remove_keeping_outcomes(QString::fromStdString(path));
    lock_inputs(false);
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const RunCancelled&) {
            lbl_status->setText("Cancelled");
        } catch (const std::exception& problem) {
            show_failure(QString::fromStdString(failure_text(problem)));
        }
    } else if (!report.written_file) {
        desktop.show_message(root, MessageKind::information, "Result", kNoTransactionsFound);
        lbl_status->setText("Ready");
    } else {
        lbl_status->setText(completed_text(report));
        result->show_written_file(*report.written_file, report.fallback_reason);
        result->show_also_written(report);
        try {
            last_report = report;
            spending->set_starter_rules(holds_starter_rules(desktop.rules_file()));
            spending->show(report);
            rows->show(report);
            desktop.open_folder(report.written_file->parent_path());
        } catch (const std::exception& problem) {
            show_failure(QString::fromStdString(failure_text(problem)));
        }
    }
}

void StatementConsolidatorApp::categorise_like(std::size_t row) {
    const WrittenRows* written = rows->written();
    if (written == nullptr || !last_report) return;
    std::filesystem::path file;
    std::optional<CategoryRules> rules;
    try {
        file = desktop.rules_file();
        rules = CategoryRules::from_file(file);
    } catch (const RulesError& refused) {
        desktop.show_message(root, MessageKind::error, "Rules Not Read", QString::fromStdString(refused.what()));
        return;
    }
    CategoriseDialog dialog(root, QString::fromStdString(written->cells(row).at(3)), *rules, *written);
    if (categorise_opened) categorise_opened(dialog);
    if (dialog.exec() != QDialog::Accepted) return;
    try {
        // Written whole under another name, then put in the file's place:
        // the rules file is never half written.
        const std::string name = platform::utf8_from_path(file);
        const std::string text = rules_text_with_first(read_file_bytes(name, kMaxRulesFileBytes), dialog.rule());
        const CategoryRules changed = CategoryRules::from_text(text, name);
        const std::filesystem::path temporary = temporary_path_for(file.parent_path(), "rules.toml");
        {
            std::ofstream out(temporary, std::ios::binary);
            out << text;
            out.close();
            if (!out) {
                std::filesystem::remove(temporary);
                throw std::runtime_error("cannot write rules file " + name + ": the disk refused it");
            }
        }
        std::filesystem::rename(temporary, file);
        spending->set_starter_rules(false);  // a rule of the person's own now
        spending->show(written_spending(*written, *last_report, changed));
    } catch (const std::exception& failure) {
        desktop.show_message(root, MessageKind::error, "Rule Not Saved", QString::fromStdString(failure_text(failure)));
    }
}

void StatementConsolidatorApp::show_failure(const QString& text) {
    desktop.show_message(root, MessageKind::error, "Error", "An error occurred: " + text);
    lbl_status->setText("Error");
}

}  // namespace quillmere
