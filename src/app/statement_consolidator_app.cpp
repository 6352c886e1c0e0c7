#include "app/statement_consolidator_app.h"

#include <exception>
#include <string>
#include <vector>

#include <algorithm>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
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
#include "core/failure_text.h"
#include "core/text.h"
#include "run/consolidation.h"
#include "run/run_report.h"

namespace quillmere {

// Holds back a request to close the window while a run is under way, and
// carries it out once the run has ended.
class StatementConsolidatorApp::CloseGuard : public QObject {
public:
    explicit CloseGuard(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

    bool running() const { return running_; }
    void start() {
        running_ = true;
        close_requested_ = false;
    }
    // Whether the window was asked to close during the run.
    bool finish() {
        running_ = false;
        return close_requested_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (running_ && event->type() == QEvent::Close) {
            close_requested_ = true;
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool running_ = false;
    bool close_requested_ = false;
};

// Takes files and folders dropped onto the list.
class StatementConsolidatorApp::DropTarget : public QObject {
public:
    DropTarget(QAbstractItemView& list, StatementConsolidatorApp& app) : QObject(&list), app_(app) {
        list.setAcceptDrops(true);
        list.viewport()->setAcceptDrops(true);
        list.viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDropEvent*>(event);
                if (!local_files(*drag->mimeData()).isEmpty()) drag->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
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

    StatementConsolidatorApp& app_;
};

namespace {

// Keeps the busy cursor up for its scope.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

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

StatementConsolidatorApp::StatementConsolidatorApp(QWidget& root, Desktop& desktop)
    : root(root), desktop(desktop) {
    root.setWindowTitle("Quillmere");
    root.resize(600, 450);
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    close_guard = new CloseGuard(root);
    create_widgets();
}

StatementConsolidatorApp::~StatementConsolidatorApp() = default;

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

    listbox = new QListWidget(frame_top);
    listbox->setObjectName("listbox");
    listbox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listbox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    listbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listbox->setTextElideMode(Qt::ElideNone);
    place(top_layout, *listbox, 5, 5, 5, 5, 1);
    // The Delete key and the context menu's "Remove" take rows out.
    auto* remove = new QAction("Remove", listbox);
    remove->setObjectName("act_remove");
    remove->setShortcut(QKeySequence::Delete);
    remove->setShortcutContext(Qt::WidgetShortcut);
    listbox->addAction(remove);
    listbox->setContextMenuPolicy(Qt::ActionsContextMenu);
    QObject::connect(remove, &QAction::triggered, listbox, [this] { remove_selected(); });
    drop_target = new DropTarget(*listbox, *this);

    auto* btn_frame = new QWidget(frame_top);
    btn_frame->setObjectName("btn_frame");
    QBoxLayout& button_layout = new_layout(*btn_frame, QBoxLayout::LeftToRight, 0);
    place(top_layout, *btn_frame, 0, 5, 0, 5);

    auto* btn_add = new QPushButton("Add Files...", btn_frame);
    btn_add->setObjectName("btn_add");
    place(button_layout, *btn_add, 5, 0, 5, 0);
    auto* btn_clear = new QPushButton("Clear List", btn_frame);
    btn_clear->setObjectName("btn_clear");
    place(button_layout, *btn_clear, 5, 0, 5, 0);
    button_layout.addStretch(1);
    // The file the last run wrote, opened as the file manager would.
    btn_open_file = new QPushButton("Open File", btn_frame);
    btn_open_file->setObjectName("btn_open_file");
    btn_open_file->setEnabled(false);
    place(button_layout, *btn_open_file, 5, 0, 5, 0);
    btn_show_folder = new QPushButton("Show in Folder", btn_frame);
    btn_show_folder->setObjectName("btn_show_folder");
    btn_show_folder->setEnabled(false);
    place(button_layout, *btn_show_folder, 5, 0, 5, 0);

    auto* frame_bottom = new QFrame(&root);
    frame_bottom->setObjectName("frame_bottom");
    frame_bottom->setFrameShape(QFrame::HLine);
    frame_bottom->setFrameShadow(QFrame::Sunken);
    place(window_layout, *frame_bottom, 0, 10, 0, 10);

    auto* frame_action = new QWidget(&root);
    frame_action->setObjectName("frame_action");
    QBoxLayout& action_layout = new_layout(*frame_action, QBoxLayout::LeftToRight, 10);
    window_layout.addWidget(frame_action);

    lbl_status = new QLabel("Ready", frame_action);
    lbl_status->setObjectName("lbl_status");
    place(action_layout, *lbl_status, 5, 0, 5, 0, 0, Qt::AlignVCenter);
    lbl_result = new QLabel(frame_action);
    lbl_result->setObjectName("lbl_result");
    lbl_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Long paths must not widen the window: the label takes the room there is.
    lbl_result->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    place(action_layout, *lbl_result, 0, 0, 5, 0, 1, Qt::AlignVCenter);
    btn_process = new QPushButton("Process Statements", frame_action);
    btn_process->setObjectName("btn_process");
    place(action_layout, *btn_process, 5, 10, 5, 10);

    // Enter presses the button that has the focus.
    for (QPushButton* button : {btn_add, btn_clear, btn_open_file, btn_show_folder, btn_process})
        button->setAutoDefault(true);
    QObject::connect(btn_open_file, &QPushButton::clicked, btn_open_file, [this] { open_written(false); });
    QObject::connect(btn_show_folder, &QPushButton::clicked, btn_show_folder, [this] { open_written(true); });
    QObject::connect(btn_add, &QPushButton::clicked, btn_add, [this] { add_files(); });
    QObject::connect(btn_clear, &QPushButton::clicked, btn_clear, [this] { clear_files(); });
    QObject::connect(btn_process, &QPushButton::clicked, btn_process, [this] { process_files(); });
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
        const QFileInfoList entries = QDir(path).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (statement_kind(entry.fileName().toStdString()) != StatementKind::unsupported)
                files.append(entry.filePath());
        }
    }
    add_paths(files);
}

void StatementConsolidatorApp::add_paths(const QStringList& files) {
    for (const QString& file : files) {
        const QString path = QDir::toNativeSeparators(file);
        if (file_paths.contains(path)) continue;
        file_paths.append(path);
        auto* item = new QListWidgetItem(base_name_of(path), listbox);
        item->setToolTip(path);
    }
}

void StatementConsolidatorApp::remove_selected() {
    QList<int> rows;
    for (const QModelIndex& index : listbox->selectionModel()->selectedRows()) rows.append(index.row());
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const int row : rows) {
        file_paths.removeAt(row);
        delete listbox->takeItem(row);
    }
}

void StatementConsolidatorApp::clear_files() {
    file_paths.clear();
    listbox->clear();
}

void StatementConsolidatorApp::process_files() {
    if (file_paths.isEmpty()) {
        desktop.show_message(root, MessageKind::warning, "No Files",
                             "Please add at least one PDF file.");
        return;
    }
    if (close_guard->running()) return;
    close_guard->start();
    lbl_status->setText("Processing...");
    show_written_file({}, std::nullopt);
    // Draw the new status before the work blocks the window; input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    {
        const BusyCursor busy;
        run_guarded();
    }
    if (close_guard->finish()) root.close();
}

void StatementConsolidatorApp::run_guarded() {
    try {
        std::vector<std::string> paths;
        for (const QString& path : file_paths) paths.push_back(path.toStdString());
        const std::filesystem::path folder = desktop.output_dir();
        PdfReading reading = desktop.pdf_reading();
        reading.ask_password = [this](const std::string& path, bool after_wrong_one) {
            const std::optional<QString> password =
                desktop.ask_password(root, base_name_of(QString::fromStdString(path)), after_wrong_one);
            return password ? std::optional<std::string>(password->toStdString()) : std::nullopt;
        };
        const RunSettings settings{.pdf_reading = reading,
                                   .strict = false,
                                   .skip_overlaps = false,
                                   .fallback_output_dir = desktop.fallback_output_dir()};
        RunReport report;
        try {
            consolidate(paths, folder, settings, report);
        } catch (...) {
            show_outcomes(report);  // what the files read before the failure gave
            throw;
        }
        show_outcomes(report);
        if (!report.written_file) {
            desktop.show_message(root, MessageKind::information, "Result",
                                 "No transactions found in the provided files.");
            lbl_status->setText("Ready");
            return;
        }
        lbl_status->setText("Completed!");
        show_written_file(*report.written_file, report.fallback_reason);
        desktop.open_folder(report.written_file->parent_path());
    } catch (const std::exception& failure) {
        desktop.show_message(root, MessageKind::error, "Error",
                             "An error occurred: " + QString::fromStdString(failure_text(failure)));
        lbl_status->setText("Error");
    }
}

void StatementConsolidatorApp::show_written_file(const std::filesystem::path& file,
                                                 const std::optional<std::string>& fallback_reason) {
    written_file = file;
    const bool written = !file.empty();
    btn_open_file->setEnabled(written);
    btn_show_folder->setEnabled(written);
    const QString path = QString::fromStdU16String(file.u16string());
    const QString name = QString::fromStdU16String(file.filename().u16string());
    if (!written) {
        lbl_result->clear();
        lbl_result->setToolTip({});
    } else if (fallback_reason) {
        // Not where it usually goes: the name first, then where, and why.
        lbl_result->setText(name + " in " + QString::fromStdU16String(file.parent_path().u16string()));
        lbl_result->setToolTip(QString::fromStdString(*fallback_reason) + "; the file went to " +
                               QString::fromStdU16String(file.parent_path().u16string()) + " instead.");
    } else {
        lbl_result->setText(name);
        lbl_result->setToolTip(path);
    }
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

void StatementConsolidatorApp::show_outcomes(const RunReport& report) {
    const QStyle& style = *root.style();
    for (std::size_t i = 0; i < report.files.size() && static_cast<int>(i) < listbox->count(); ++i) {
        const FileReport& file = report.files[i];
        QListWidgetItem& item = *listbox->item(static_cast<int>(i));
        QString outcome;
        QStyle::StandardPixmap icon = QStyle::SP_DialogApplyButton;
        switch (file.outcome) {
            case FileOutcome::ok:
                outcome = QString::number(file.rows) + (file.rows == 1 ? " row" : " rows");
                break;
            case FileOutcome::no_rows:
                outcome = "no rows: " + QString::fromStdString(file.reason);
                icon = QStyle::SP_MessageBoxWarning;
                break;
            case FileOutcome::skipped:
                outcome = "skipped: not a statement";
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
        QString details = file_paths.value(static_cast<int>(i));
        if (!file.findings.empty()) {
            outcome += QString::fromUtf8(" \u26A0 ") + QString::fromStdString(file.findings.front().text);
            icon = QStyle::SP_MessageBoxWarning;
        }
        for (const Finding& finding : file.findings) details += "\n" + QString::fromStdString(finding.text);
        for (const Overlap& overlap : report.overlaps) {
            if (overlap.later_file != i) continue;
            const QString earlier = base_name_of(QString::fromStdString(report.files[overlap.earlier_file].path));
            const QString also = QString::number(overlap.rows) + " rows also in " + earlier;
            outcome += " (" + also + ")";
            details += "\n" + also + " (" + QString::fromStdString(overlap.first_date) + " to " +
                       QString::fromStdString(overlap.last_date) + ")";
        }
        item.setText(base_name_of(file_paths.value(static_cast<int>(i))) + " \u2014 " + outcome);
        item.setIcon(style.standardIcon(icon));
        item.setToolTip(details);
    }
}

}  // namespace quillmere
