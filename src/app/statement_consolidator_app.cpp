#include "app/statement_consolidator_app.h"

#include <exception>
#include <string>
#include <vector>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stop_token>
#include <thread>

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QPixmap>
#include <QProgressBar>
#include <QShortcut>
#include <QSettings>
#include <QEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyleFactory>

#include "app/desktop.h"
#include "app/rows_model.h"
#include "core/cancellation.h"
#include "core/failure_text.h"
#include "core/text.h"
#include "report/run_report.h"
#include "run/consolidation.h"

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
        if (event->type() == QEvent::Close && !app_.may_close()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    StatementConsolidatorApp& app_;
};

// A run on its own thread; its report and failure are read once it has ended.
class StatementConsolidatorApp::BackgroundRun {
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

// Takes files and folders dropped onto the list.
class StatementConsolidatorApp::DropTarget : public QObject {
public:
    DropTarget(QAbstractItemView& list, StatementConsolidatorApp& app) : QObject(&list), list_(list), app_(app) {
        list.setAcceptDrops(true);
        list.viewport()->setAcceptDrops(true);
        list.viewport()->installEventFilter(this);
    }

    bool highlighted() const { return !list_.styleSheet().isEmpty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDropEvent*>(event);
                if (!local_files(*drag->mimeData()).isEmpty()) {
                    drag->acceptProposedAction();
                    highlight(true);
                }
                return true;
            }
            case QEvent::DragLeave:
                highlight(false);
                return true;
            case QEvent::Drop: {
                highlight(false);
                auto* drop = static_cast<QDropEvent*>(event);
                const QStringList paths = local_files(*drop->mimeData());
                if (paths.isEmpty()) return true;
                drop->acceptProposedAction();
                app_.add_dropped(paths);
                return true;
            }
            default:
                return QObject::eventFilter(watched, event);
        }
    }

private:
    static QStringList local_files(const QMimeData& data) {
        QStringList paths;
        for (const QUrl& url : data.urls())
            if (url.isLocalFile()) paths.append(url.toLocalFile());
        return paths;
    }

    // A frame in the highlight colour shows where files may be dropped.
    void highlight(bool on) {
        list_.setStyleSheet(on ? "QListWidget { border: 2px solid palette(highlight); }" : "");
    }

    QAbstractItemView& list_;
    StatementConsolidatorApp& app_;
};

namespace {

QString base_name_of(const QString& path) {
    return QString::fromStdString(std::string(base_name(path.toStdString())));
}

// Puts `widget` into `layout` with empty space around it, as the window's
// design gives it: left, top, right and bottom in pixels.
void place(QBoxLayout& layout, QWidget& widget, int left, int top, int right, int bottom,
           int stretch = 0, Qt::Alignment alignment = {}) {
    auto* padding = new QVBoxLayout;
    padding->setContentsMargins(left, top, right, bottom);
    padding->setSpacing(0);
    padding->addWidget(&widget, 0, alignment);
    layout.addLayout(padding, stretch);
}

QBoxLayout& new_layout(QWidget& container, QBoxLayout::Direction direction, int padding) {
    auto* layout = new QBoxLayout(direction, &container);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(0);
    return *layout;
}

}  // namespace

namespace {

// A count as the person's language writes it, with thousands separators.
QString count_text(std::size_t count) { return reading_locale().toString(static_cast<qulonglong>(count)); }

// File names as people count: "9_june" before "10_july", case aside.
bool natural_less(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype end_a = i;
            qsizetype end_b = j;
            while (end_a < a.size() && a[end_a].isDigit()) ++end_a;
            while (end_b < b.size() && b[end_b].isDigit()) ++end_b;
            // Compared as numbers of any length: leading zeros aside, the longer is larger.
            QStringView number_a = QStringView(a).mid(i, end_a - i);
            QStringView number_b = QStringView(b).mid(j, end_b - j);
            while (number_a.size() > 1 && number_a.front() == u'0') number_a = number_a.mid(1);
            while (number_b.size() > 1 && number_b.front() == u'0') number_b = number_b.mid(1);
            if (number_a.size() != number_b.size()) return number_a.size() < number_b.size();
            if (const int order = number_a.compare(number_b); order != 0) return order < 0;
            i = end_a;
            j = end_b;
            continue;
        }
        const QChar x = a[i].toCaseFolded();
        const QChar y = b[j].toCaseFolded();
        if (x != y) return x < y;
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
    return a < b;  // the same but for case or leading zeros: a fixed order all the same
}

QString rows_text(std::size_t rows) { return count_text(rows) + (rows == 1 ? " row" : " rows"); }

// The program's icon in the sizes made at build time.
QIcon program_icon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 256})
        icon.addFile(QString(":/icons/quillmere-%1.png").arg(size), QSize(size, size));
    return icon;
}

constexpr const char* kSkipOverlapsSetting = "run/skip_overlaps";
constexpr const char* kAlsoWriteSetting = "run/also_write";
constexpr const char* kGeometrySetting = "window/geometry";

}  // namespace

StatementConsolidatorApp::StatementConsolidatorApp(QWidget& root, Desktop& desktop)
    : root(root), desktop(desktop), run_messages(std::make_unique<QObject>()) {
    root.setWindowTitle("Quillmere");
    root.setWindowIcon(program_icon());
    root.resize(600, 450);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    close_guard = new CloseGuard(root, *this);
    create_widgets();
    list_changed();
    root.restoreGeometry(desktop.settings().value(kGeometrySetting).toByteArray());
}

StatementConsolidatorApp::~StatementConsolidatorApp() {
    desktop.settings().setValue(kGeometrySetting, root.saveGeometry());
    // The run's thread is stopped and joined before its messages' receiver goes.
    run.reset();
    run_messages.reset();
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
    listbox = new QListWidget(tabs);
    listbox->setObjectName("listbox");
    listbox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listbox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    listbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Long outcomes lose their middle; the row's tooltip has them whole.
    listbox->setTextElideMode(Qt::ElideMiddle);
    tabs->addTab(listbox, "&Statements");
    create_rows_tab();
    // The Delete key and the context menu's "Remove" take rows out; Ctrl+Z
    // and "Undo" put back what the last Remove or Clear List took.
    auto* remove = new QAction("Remove", listbox);
    remove->setObjectName("act_remove");
    remove->setShortcut(QKeySequence::Delete);
    remove->setShortcutContext(Qt::WidgetShortcut);
    listbox->addAction(remove);
    QObject::connect(remove, &QAction::triggered, listbox, [this] { remove_selected(); });
    auto* undo = new QAction("Undo", listbox);
    undo->setObjectName("act_undo");
    undo->setShortcut(QKeySequence::Undo);
    undo->setShortcutContext(Qt::WindowShortcut);
    listbox->addAction(undo);
    root.addAction(undo);
    QObject::connect(undo, &QAction::triggered, listbox, [this] { undo_removal(); });
    listbox->setContextMenuPolicy(Qt::ActionsContextMenu);
    drop_hint = new QLabel("Drop statements here", listbox->viewport());
    drop_hint->setObjectName("lbl_drop_hint");
    drop_hint->setAlignment(Qt::AlignCenter);
    drop_hint->setEnabled(false);  // drawn greyed, as a hint is
    drop_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* hint_layout = new QVBoxLayout(listbox->viewport());
    hint_layout->addWidget(drop_hint);
    drop_target = new DropTarget(*listbox, *this);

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

    chk_skip_overlaps = new QCheckBox("Leave &out rows already in an earlier file", frame_top);
    chk_skip_overlaps->setObjectName("chk_skip_overlaps");
    chk_skip_overlaps->setToolTip(
        "Rows that repeat rows of a file higher in the list, as overlapping statements do, "
        "are written once.");
    chk_skip_overlaps->setChecked(desktop.settings().value(kSkipOverlapsSetting, false).toBool());
    place(top_layout, *chk_skip_overlaps, 5, 5, 5, 0, 0, Qt::AlignLeft);
    QObject::connect(chk_skip_overlaps, &QCheckBox::toggled, chk_skip_overlaps,
                     [this](bool checked) { this->desktop.settings().setValue(kSkipOverlapsSetting, checked); });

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
    create_also_write_menu(*frame_action);
    place(action_layout, *btn_also_write, 5, 10, 0, 10);
    btn_process = new QPushButton("&Process Statements", frame_action);
    btn_process->setObjectName("btn_process");
    // The button says "Cancel" during a run, at the same size.
    btn_process->setMinimumWidth(btn_process->sizeHint().width());
    place(action_layout, *btn_process, 5, 10, 5, 10);
    // Under the status: the whole path of the file written, and why it went
    // elsewhere when it did, readable without hovering, with the buttons that
    // open it; the progress during a run.
    auto& result_layout = *new QHBoxLayout;
    result_layout.setSpacing(0);
    action_rows.addLayout(&result_layout);
    lbl_result = new QLabel(frame_action);
    lbl_result->setObjectName("lbl_result");
    lbl_result->setWordWrap(true);
    lbl_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Long paths must not widen the window: the label takes the room there is.
    lbl_result->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    progress = new QProgressBar(frame_action);
    progress->setObjectName("progress");
    progress->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    progress->setVisible(false);
    // One place for both, as only one shows at a time.
    auto* result_box = new QVBoxLayout;
    result_box->setContentsMargins(5, 0, 5, 0);
    result_box->setSpacing(0);
    result_box->addWidget(lbl_result);
    result_box->addWidget(progress);
    result_layout.addLayout(result_box, 1);
    // The file the last run wrote, opened as the file manager would.
    btn_open_file = new QPushButton("&Open File", frame_action);
    btn_open_file->setObjectName("btn_open_file");
    btn_open_file->setEnabled(false);
    place(result_layout, *btn_open_file, 5, 0, 0, 0);
    btn_show_folder = new QPushButton("Show in &Folder", frame_action);
    btn_show_folder->setObjectName("btn_show_folder");
    btn_show_folder->setEnabled(false);
    place(result_layout, *btn_show_folder, 5, 0, 5, 0);

    auto* add_shortcut = new QShortcut(QKeySequence::Open, &root);
    QObject::connect(add_shortcut, &QShortcut::activated, &root, [this] {
        if (!running()) add_files();
    });
    for (const QKeySequence keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* process_shortcut = new QShortcut(keys, &root);
        QObject::connect(process_shortcut, &QShortcut::activated, &root, [this] {
            if (!running()) process_files();
        });
    }

    // Enter presses the button that has the focus.
    for (QPushButton* button : {btn_add, btn_clear, btn_open_file, btn_show_folder, btn_also_write, btn_process})
        button->setAutoDefault(true);
    QObject::connect(btn_open_file, &QPushButton::clicked, btn_open_file, [this] { open_written(false); });
    QObject::connect(btn_show_folder, &QPushButton::clicked, btn_show_folder, [this] { open_written(true); });
    QObject::connect(btn_add, &QPushButton::clicked, btn_add, [this] { add_files(); });
    QObject::connect(btn_clear, &QPushButton::clicked, btn_clear, [this] { clear_files(); });
    QObject::connect(btn_process, &QPushButton::clicked, btn_process, [this] { process_files(); });
}

void StatementConsolidatorApp::create_also_write_menu(QWidget& parent) {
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
        });
    }
    btn_also_write->setMenu(menu);
}

QAction& StatementConsolidatorApp::also_write_action(OutputFormat format) const {
    for (const auto& [each, action] : also_write_actions)
        if (each == format) return *action;
    throw std::logic_error("no such format in the menu");
}

std::vector<OutputFormat> StatementConsolidatorApp::formats_to_write() const {
    // The window always writes the consolidated file: the rows it shows are
    // read from it.
    std::vector<OutputFormat> formats{OutputFormat::consolidated};
    for (const auto& [format, action] : also_write_actions)
        if (action->isChecked()) formats.push_back(format);
    return formats;
}

void StatementConsolidatorApp::create_rows_tab() {
    auto* page = new QWidget(tabs);
    page->setObjectName("rows_page");
    QBoxLayout& layout = new_layout(*page, QBoxLayout::TopToBottom, 0);
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    lbl_summary = new QLabel(page);
    lbl_summary->setObjectName("lbl_summary");
    lbl_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(lbl_summary, 1);
    edit_filter = new QLineEdit(page);
    edit_filter->setObjectName("edit_filter");
    edit_filter->setPlaceholderText("Filter rows");
    edit_filter->setClearButtonEnabled(true);
    line->addWidget(edit_filter);
    layout.addLayout(line);
    rows_model = new ConsolidatedRowsModel(page);
    table_rows = new QTableView(page);
    table_rows->setObjectName("table_rows");
    table_rows->setModel(rows_model);
    table_rows->setWordWrap(false);
    table_rows->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_rows->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_rows->verticalHeader()->setDefaultSectionSize(table_rows->fontMetrics().height() + 6);
    // Column widths from the first rows, not from a million of them.
    table_rows->horizontalHeader()->setResizeContentsPrecision(200);
    table_rows->horizontalHeader()->setStretchLastSection(true);
    layout.addWidget(table_rows, 1);
    tabs->addTab(page, "&Rows");
    tabs->setTabEnabled(1, false);

    // The filter is worked out once typing pauses.
    auto* filter_timer = new QTimer(page);
    filter_timer->setSingleShot(true);
    filter_timer->setInterval(200);
    QObject::connect(edit_filter, &QLineEdit::textChanged, filter_timer, qOverload<>(&QTimer::start));
    QObject::connect(filter_timer, &QTimer::timeout, page, [this] { rows_model->set_filter(edit_filter->text()); });
}

void StatementConsolidatorApp::show_rows(const RunReport& report) {
    std::size_t left_out = 0;
    std::size_t findings = 0;
    std::size_t files = 0;
    for (const FileReport& file : report.files) {
        left_out += file.rows_left_out.size();
        findings += file.findings.size();
        if (file.outcome == FileOutcome::ok) ++files;
    }
    rows_model->open(*report.written_file, findings_by_written_row(report));
    table_rows->resizeColumnsToContents();
    edit_filter->clear();
    lbl_summary->setText(count_text(files) + (files == 1 ? " file \u00B7 " : " files \u00B7 ") +
                         rows_text(report.rows_written) + " written \u00B7 " + rows_text(left_out) +
                         " left out as duplicates \u00B7 " + count_text(findings) +
                         (findings == 1 ? " finding" : " findings"));
    tabs->setTabEnabled(1, true);
    tabs->setCurrentIndex(1);
}

void StatementConsolidatorApp::hide_rows() {
    rows_model->close();
    lbl_summary->clear();
    tabs->setCurrentIndex(0);
    tabs->setTabEnabled(1, false);
}

void StatementConsolidatorApp::add_files() {
    add_paths(desktop.pick_files(root, "Select Bank Statements",
                                 "All Supported (*.pdf *.csv);;PDF Files (*.pdf);;CSV Files (*.csv)"));
}

void StatementConsolidatorApp::add_dropped(const QStringList& paths) {
    QStringList files;
    for (const QString& path : paths) {
        if (!QFileInfo(path).isDir()) {
            files.append(path);
            continue;
        }
        QFileInfoList entries = QDir(path).entryInfoList(QDir::Files);
        std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
            return natural_less(a.fileName(), b.fileName());
        });
        for (const QFileInfo& entry : entries) {
            if (statement_kind(entry.fileName().toStdString()) != StatementKind::unsupported)
                files.append(entry.filePath());
        }
    }
    add_paths(files);
}

void StatementConsolidatorApp::add_paths(const QStringList& files) {
    bool added = false;
    for (const QString& file : files) {
        const QString path = QDir::toNativeSeparators(file);
        if (file_paths.contains(path)) continue;
        file_paths.append(path);
        added = true;
    }
    if (added) list_changed();
}

void StatementConsolidatorApp::remove_selected() {
    QList<int> rows;
    for (const QModelIndex& index : listbox->selectionModel()->selectedRows()) rows.append(index.row());
    if (rows.isEmpty()) return;
    before_removal = file_paths;
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const int row : rows) file_paths.removeAt(row);
    list_changed();
}

void StatementConsolidatorApp::clear_files() {
    if (file_paths.isEmpty()) return;
    before_removal = file_paths;
    file_paths.clear();
    list_changed();
}

void StatementConsolidatorApp::undo_removal() {
    if (running() || !before_removal) return;
    QStringList restored = *before_removal;
    for (const QString& path : file_paths)
        if (!restored.contains(path)) restored.append(path);  // added since
    file_paths = restored;
    before_removal.reset();
    list_changed();
}

void StatementConsolidatorApp::list_changed() {
    // Outcomes and the file written belong to the list as it was run.
    listbox->clear();
    for (const QString& path : file_paths) {
        auto* item = new QListWidgetItem(blank_icon(), base_name_of(path), listbox);
        item->setToolTip(path);
    }
    show_written_file({}, std::nullopt);
    drop_hint->setVisible(file_paths.isEmpty());
}

QIcon StatementConsolidatorApp::blank_icon() const {
    // Rows without an outcome keep its room, so that all names start at one x.
    const int size = root.style()->pixelMetric(QStyle::PM_SmallIconSize);
    QPixmap blank(size, size);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

bool StatementConsolidatorApp::running() const { return run != nullptr; }

void StatementConsolidatorApp::wait_for_run() const {
    while (running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void StatementConsolidatorApp::process_files() {
    if (running()) {
        cancel_run();
        return;
    }
    if (file_paths.isEmpty()) {
        desktop.show_message(root, MessageKind::warning, "No Files",
                             "Please add at least one PDF file.");
        return;
    }
    start_run();
}

void StatementConsolidatorApp::start_run() {
    std::vector<std::string> paths;
    for (const QString& path : file_paths) paths.push_back(path.toStdString());
    for (int i = 0; i < listbox->count(); ++i) {
        // Outcomes of an earlier run go; this run's come as its files are done.
        listbox->item(i)->setText(base_name_of(file_paths.value(i)));
        listbox->item(i)->setIcon(blank_icon());
        listbox->item(i)->setToolTip(file_paths.value(i));
    }
    lbl_status->setText("Processing...");
    show_written_file({}, std::nullopt);
    hide_rows();
    progress->setRange(0, static_cast<int>(paths.size()));
    progress->setValue(0);
    progress->setFormat("0 of " + count_text(paths.size()) + " files");
    close_after_run = false;

    const std::filesystem::path folder = desktop.output_dir();
    run = std::make_unique<BackgroundRun>();
    set_running(true);
    QObject* messages = run_messages.get();
    const std::stop_token stop = run->stop.get_token();

    RunSettings settings{.pdf_reading = desktop.pdf_reading(),
                         .strict = false,
                         .skip_overlaps = chk_skip_overlaps->isChecked(),
                         .fallback_output_dir = desktop.fallback_output_dir(),
                         .stop = stop,
                         .file_done = {},
                         .formats = formats_to_write()};
    // Asked on the window's thread; the run waits for the answer, or a cancel.
    settings.pdf_reading.ask_password = [this, messages, stop](const std::string& path, bool after_wrong_one) {
        auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
        std::future<std::optional<std::string>> answered = answer->get_future();
        QMetaObject::invokeMethod(
            messages,
            [this, answer, path, after_wrong_one] {
                const std::optional<QString> password = desktop.ask_password(
                    root, base_name_of(QString::fromStdString(path)), after_wrong_one);
                answer->set_value(password ? std::optional<std::string>(password->toStdString())
                                           : std::nullopt);
            },
            Qt::QueuedConnection);
        while (answered.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            throw_if_cancelled(stop);
        return answered.get();
    };
    settings.file_done = [this, messages](const RunReport& report, std::size_t index) {
        std::size_t rows = 0;
        for (const FileReport& file : report.files) rows += file.rows;
        QMetaObject::invokeMethod(
            messages, [this, index, file = report.files[index], rows] { file_done(index, file, rows); },
            Qt::QueuedConnection);
    };
    BackgroundRun& background = *run;
    background.thread = std::thread([this, &background, messages, paths = std::move(paths), folder,
                                     settings = std::move(settings)] {
        try {
            consolidate(paths, folder, settings, background.report);
        } catch (...) {
            background.failure = std::current_exception();
        }
        QMetaObject::invokeMethod(messages, [this] { run_ended(); }, Qt::QueuedConnection);
    });
}

void StatementConsolidatorApp::cancel_run() {
    if (!running()) return;
    run->stop.request_stop();
    lbl_status->setText("Cancelling...");
    btn_process->setEnabled(false);
}

bool StatementConsolidatorApp::may_close() {
    if (!running()) return true;
    if (!close_after_run &&
        desktop.confirm(root, "Cancel Run",
                        "Statements are still being processed. Cancel the run and close Quillmere?")) {
        close_after_run = true;
        cancel_run();
    }
    return false;
}

void StatementConsolidatorApp::set_running(bool now_running) {
    btn_process->setText(now_running ? "&Cancel" : "&Process Statements");
    btn_process->setEnabled(true);
    // Nothing that changes the list or the run's settings takes input meanwhile.
    for (QWidget* input :
         std::initializer_list<QWidget*>{listbox, btn_add, btn_clear, chk_skip_overlaps, btn_also_write})
        input->setEnabled(!now_running);
    progress->setVisible(now_running);
    lbl_result->setVisible(!now_running);
    if (now_running) {
        root.setCursor(Qt::BusyCursor);
    } else {
        root.unsetCursor();
    }
}

void StatementConsolidatorApp::file_done(std::size_t index, const FileReport& file, std::size_t rows_so_far) {
    progress->setValue(static_cast<int>(index + 1));
    progress->setFormat(count_text(index + 1) + " of " + count_text(static_cast<std::size_t>(progress->maximum())) +
                        " files \u00B7 " + rows_text(rows_so_far));
    show_outcome(index, file, nullptr);
}

void StatementConsolidatorApp::run_ended() {
    run->thread.join();
    const std::unique_ptr<BackgroundRun> ended = std::move(run);
    const RunReport& report = ended->report;
    for (std::size_t i = 0; i < report.files.size(); ++i) show_outcome(i, report.files[i], &report);
    set_running(false);
    if (ended->failure) {
        try {
            std::rethrow_exception(ended->failure);
        } catch (const RunCancelled&) {
            lbl_status->setText("Cancelled");
        } catch (const std::exception& failure) {
            show_failure(QString::fromStdString(failure_text(failure)));
        }
    } else if (!report.written_file) {
        desktop.show_message(root, MessageKind::information, "Result",
                             "No transactions found in the provided files.");
        lbl_status->setText("Ready");
    } else {
        lbl_status->setText("Completed!");
        show_written_file(*report.written_file, report.fallback_reason);
        show_also_written(report);
        try {
            show_rows(report);
            desktop.open_folder(report.written_file->parent_path());
        } catch (const std::exception& failure) {
            show_failure(QString::fromStdString(failure_text(failure)));
        }
    }
    if (close_after_run) root.close();
}

void StatementConsolidatorApp::show_failure(const QString& text) {
    desktop.show_message(root, MessageKind::error, "Error", "An error occurred: " + text);
    lbl_status->setText("Error");
}

void StatementConsolidatorApp::show_written_file(const std::filesystem::path& file,
                                                 const std::optional<std::string>& fallback_reason) {
    written_file = file;
    const bool written = !file.empty();
    btn_open_file->setEnabled(written);
    btn_show_folder->setEnabled(written);
    const QString path = QString::fromStdU16String(file.u16string());
    const QString folder = QString::fromStdU16String(file.parent_path().u16string());
    // The folder on one line and the name on the next, as a path has no
    // spaces for the line to break at.
    const QString shown = QString::fromStdU16String(file.parent_path().u16string()) + QDir::separator() + "\n" +
                          QString::fromStdU16String(file.filename().u16string());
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

void StatementConsolidatorApp::show_also_written(const RunReport& report) {
    QStringList written;
    for (OutputFormat format : kAllOutputFormats) {
        if (format == OutputFormat::consolidated) continue;
        const auto files = std::count_if(report.written.begin(), report.written.end(),
                                         [format](const WrittenOutput& output) { return output.format == format; });
        if (files == 0) continue;
        QString title = QString::fromUtf8(output_format_title(format));
        if (files > 1) title += " (" + QString::number(files) + " files)";
        written.append(title);
    }
    if (written.isEmpty()) return;
    lbl_result->setText(lbl_result->text() + "\nAlso written beside it: " + written.join(", "));
}

void StatementConsolidatorApp::open_written(bool folder) {
    if (written_file.empty()) return;
    try {
        desktop.open_path(folder ? written_file.parent_path() : written_file);
    } catch (const std::exception& failure) {
        desktop.show_message(root, MessageKind::error, "Error",
                             "An error occurred: " + QString::fromStdString(failure_text(failure)));
    }
}

void StatementConsolidatorApp::show_outcome(std::size_t index, const FileReport& file,
                                            const RunReport* whole_run) {
    if (static_cast<int>(index) >= listbox->count()) return;
    QListWidgetItem& item = *listbox->item(static_cast<int>(index));
    QString outcome;
    QStyle::StandardPixmap icon = QStyle::SP_DialogApplyButton;
    switch (file.outcome) {
        case FileOutcome::ok:
            outcome = rows_text(file.rows);
            if (file.pending_rows != 0) outcome += " (" + count_text(file.pending_rows) + " pending)";
            outcome += ", " + QString::fromStdString(file.format_title);
            break;
        case FileOutcome::no_rows:
            outcome = "no rows: " + QString::fromStdString(file.reason);
            icon = QStyle::SP_MessageBoxWarning;
            break;
        case FileOutcome::skipped:
            outcome = file.kind == StatementKind::unsupported
                          ? QString("skipped: not a statement")
                          : "skipped: " + QString::fromStdString(file.reason);
            icon = QStyle::SP_MessageBoxInformation;
            break;
        case FileOutcome::failed:
            outcome = "failed: " + QString::fromStdString(file.reason);
            icon = QStyle::SP_MessageBoxCritical;
            break;
        case FileOutcome::not_read:
            outcome = "not read";
            icon = QStyle::SP_MessageBoxInformation;
            break;
    }
    QString details = file_paths.value(static_cast<int>(index));
    if (!file.findings.empty()) {
        outcome += QString::fromUtf8(" \u26A0 ") + QString::fromStdString(file.findings.front().text);
        icon = QStyle::SP_MessageBoxWarning;
    }
    for (const Finding& finding : file.findings) details += "\n" + QString::fromStdString(finding.text);
    std::size_t repeated = 0;
    if (whole_run != nullptr) {
        for (const Overlap& overlap : whole_run->overlaps) {
            if (overlap.later_file != index) continue;
            repeated += overlap.rows;
            const QString earlier =
                base_name_of(QString::fromStdString(whole_run->files[overlap.earlier_file].path));
            const QString also = rows_text(overlap.rows) + " also in " + earlier;
            outcome += " (" + also + ")";
            details += "\n" + also + " (" + QString::fromStdString(overlap.first_date) + " to " +
                       QString::fromStdString(overlap.last_date) + ")";
        }
    }
    // Every row of the file repeats an earlier file's: a duplicate, not news.
    if (file.outcome == FileOutcome::ok && file.rows > 0 && repeated == file.rows && file.findings.empty()) {
        outcome = "duplicate: " + outcome;
        icon = QStyle::SP_FileLinkIcon;
    }
    item.setText(base_name_of(file_paths.value(static_cast<int>(index))) + " \u2014 " + outcome);
    item.setIcon(root.style()->standardIcon(icon));
    // The whole outcome, which the row may show shortened, then the details.
    const int first_line_end = details.indexOf('\n');
    item.setToolTip(details.left(first_line_end < 0 ? details.size() : first_line_end) + "\n" + outcome +
                    (first_line_end < 0 ? QString() : details.mid(first_line_end)));
}

}  // namespace quillmere
