#include "app/file_list.h"

#include <algorithm>
#include <functional>
#include <utility>

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "app/shown_text.h"
#include "formats/statement_kind.h"
#include "report/run_report.h"

namespace quillmere {

// Takes files and folders dropped onto the list.
class StatementFileList::DropTarget : public QObject {
public:
    DropTarget(QAbstractItemView& list, StatementFileList& files) : QObject(&list), list_(list), files_(files) {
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
                files_.add_dropped(paths);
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
    StatementFileList& files_;
};

namespace {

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

// An item's mark that its file failed or has findings.
constexpr int kWorthRedactingRole = Qt::UserRole + 1;
// An item's mark that its file is an export that no form read.
constexpr int kMappableRole = Qt::UserRole + 2;

}  // namespace

StatementFileList::StatementFileList(QTabWidget& tabs, QWidget& window, std::function<void()> changed,
                                     std::function<void(const QString& path)> save_redacted,
                                     std::function<void(const QString& path)> map_columns)
    : changed(std::move(changed)) {
    listbox = new QListWidget(&tabs);
    listbox->setObjectName("listbox");
    listbox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listbox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    listbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Long outcomes lose their middle; the row's tooltip has them whole.
    listbox->setTextElideMode(Qt::ElideMiddle);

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
    window.addAction(undo);
    QObject::connect(undo, &QAction::triggered, listbox, [this] { undo_removal(); });
    save_redacted_action = new QAction(QString::fromUtf8("Save a redacted copy\u2026"), listbox);
    save_redacted_action->setObjectName("act_save_redacted");
    save_redacted_action->setVisible(false);
    listbox->addAction(save_redacted_action);
    QObject::connect(save_redacted_action, &QAction::triggered, listbox, [this, save_redacted] {
        const int row = listbox->currentRow();
        if (row >= 0 && row < file_paths.size()) save_redacted(file_paths[row]);
    });
    map_columns_action = new QAction(QString::fromUtf8("&Map Columns\u2026"), listbox);
    map_columns_action->setObjectName("act_map_columns");
    map_columns_action->setShortcut(QKeySequence("Ctrl+M"));
    map_columns_action->setShortcutContext(Qt::WidgetShortcut);
    map_columns_action->setVisible(false);
    listbox->addAction(map_columns_action);
    QObject::connect(map_columns_action, &QAction::triggered, listbox, [this, map_columns] {
        const int row = listbox->currentRow();
        if (map_columns && row >= 0 && row < file_paths.size() && map_columns_action->isVisible())
            map_columns(file_paths[row]);
    });
    QObject::connect(listbox, &QListWidget::currentRowChanged, listbox, [this] { offer_redaction_for_current(); });
    listbox->setContextMenuPolicy(Qt::ActionsContextMenu);

    drop_hint = new QLabel("Drop statements here", listbox->viewport());
    drop_hint->setObjectName("lbl_drop_hint");
    drop_hint->setAlignment(Qt::AlignCenter);
    drop_hint->setEnabled(false);  // drawn greyed, as a hint is
    drop_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* hint_layout = new QVBoxLayout(listbox->viewport());
    hint_layout->addWidget(drop_hint);
    new DropTarget(*listbox, *this);  // a child of the list, which owns it
    drop_hint->setVisible(file_paths.isEmpty());
}

StatementFileList::~StatementFileList() = default;

void StatementFileList::add_dropped(const QStringList& paths) {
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

void StatementFileList::add_paths(const QStringList& files) {
    bool added = false;
    for (const QString& file : files) {
        const QString path = QDir::toNativeSeparators(file);
        if (file_paths.contains(path)) continue;
        file_paths.append(path);
        added = true;
    }
    if (added) list_changed();
}

void StatementFileList::remove_selected() {
    QList<int> rows;
    for (const QModelIndex& index : listbox->selectionModel()->selectedRows()) rows.append(index.row());
    if (rows.isEmpty()) return;
    before_removal = file_paths;
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const int row : rows) file_paths.removeAt(row);
    list_changed();
    // As in any Windows list: the row that took the first removed one's place.
    if (!file_paths.isEmpty()) {
        const int next = std::min(rows.back(), static_cast<int>(file_paths.size()) - 1);
        listbox->setCurrentRow(next, QItemSelectionModel::ClearAndSelect);
    }
}

void StatementFileList::remove_keeping_outcomes(const QString& path) {
    const qsizetype row = file_paths.indexOf(QDir::toNativeSeparators(path));
    if (row < 0) return;
    file_paths.removeAt(row);
    delete listbox->takeItem(static_cast<int>(row));
    drop_hint->setVisible(file_paths.isEmpty());
}

void StatementFileList::clear() {
    if (file_paths.isEmpty()) return;
    before_removal = file_paths;
    file_paths.clear();
    list_changed();
}

void StatementFileList::undo_removal() {
    if (!listbox->isEnabled() || !before_removal) return;
    QStringList restored = *before_removal;
    for (const QString& path : file_paths)
        if (!restored.contains(path)) restored.append(path);  // added since
    file_paths = restored;
    before_removal.reset();
    list_changed();
}

void StatementFileList::list_changed() {
    // Outcomes belong to the list as it was run.
    listbox->clear();
    for (const QString& path : file_paths) {
        auto* item = new QListWidgetItem(blank_icon(), base_name_of(path), listbox);
        item->setToolTip(path);
    }
    if (changed) changed();
    drop_hint->setVisible(file_paths.isEmpty());
}

QIcon StatementFileList::blank_icon() const {
    // Rows without an outcome keep its room, so that all names start at one x.
    const int size = listbox->style()->pixelMetric(QStyle::PM_SmallIconSize);
    QPixmap blank(size, size);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

void StatementFileList::show_map_columns_button(QListWidgetItem& item) {
    // Over the row's right end, the row's text showing through around it.
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 2, 0);
    layout->addStretch(1);
    auto* button = new QPushButton(QString::fromUtf8("Map Columns\u2026"), holder);
    button->setObjectName("btn_map_columns_row");
    button->setToolTip("Say which column of this file holds what (Ctrl+M)");
    button->setFocusPolicy(Qt::NoFocus);  // Ctrl+M is the keyboard's way
    layout->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, listbox, [this, &item] {
        listbox->setCurrentItem(&item);
        map_columns_action->trigger();
    });
    listbox->setItemWidget(&item, holder);
}

void StatementFileList::clear_outcomes() {
    for (int i = 0; i < listbox->count(); ++i) {
        listbox->removeItemWidget(listbox->item(i));
        listbox->item(i)->setText(base_name_of(file_paths.value(i)));
        listbox->item(i)->setIcon(blank_icon());
        listbox->item(i)->setToolTip(file_paths.value(i));
        listbox->item(i)->setData(kWorthRedactingRole, false);
        listbox->item(i)->setData(kMappableRole, false);
    }
    offer_redaction_for_current();
}

void StatementFileList::offer_redaction_for_current() {
    const QListWidgetItem* current = listbox->currentItem();
    save_redacted_action->setVisible(current != nullptr && current->data(kWorthRedactingRole).toBool());
    map_columns_action->setVisible(current != nullptr && current->data(kMappableRole).toBool());
}

void StatementFileList::show_outcome(std::size_t index, const FileReport& file, const RunReport* whole_run) {
    if (static_cast<int>(index) >= listbox->count()) return;
    QListWidgetItem& item = *listbox->item(static_cast<int>(index));
    QString outcome;
    QStyle::StandardPixmap icon = QStyle::SP_DialogApplyButton;
    switch (file.outcome) {
        case FileOutcome::ok:
            outcome = rows_text(file.rows);
            if (file.pending_rows != 0) outcome += " (" + count_text(file.pending_rows) + " pending)";
            outcome += ", " + QString::fromStdString(file.format_title);
            if (!file.pages_read_from_pictures.empty()) outcome += ", read from pictures";
            break;
        case FileOutcome::no_rows:
            outcome = "no rows: " + QString::fromStdString(file.reason);
            icon = QStyle::SP_MessageBoxWarning;
            break;
        case FileOutcome::skipped:
            outcome = file.kind == StatementKind::unsupported ? QString("skipped: not a statement")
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
            const QString earlier = base_name_of(QString::fromStdString(whole_run->files[overlap.earlier_file].path));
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
    // A file that read with nothing to say, or was never read as a
    // statement, has nothing to share.
    const bool worth_redacting = file.outcome == FileOutcome::failed || file.outcome == FileOutcome::no_rows ||
                                 (file.outcome == FileOutcome::skipped && file.kind != StatementKind::unsupported) ||
                                 (file.outcome == FileOutcome::ok && !file.findings.empty());
    item.setData(kWorthRedactingRole, worth_redacting);
    // An export (or workbook) that no form could read: "Header not found",
    // "unknown layout", or no rows.
    const bool is_export = file.kind != StatementKind::unsupported && !is_pdf_statement_kind(file.kind);
    const bool mappable = is_export && (file.outcome == FileOutcome::failed || file.outcome == FileOutcome::no_rows);
    item.setData(kMappableRole, mappable);
    if (mappable) {
        details += QString::fromUtf8("\nMap Columns\u2026 (Ctrl+M, or in this row's menu) says which column holds what, "
                                     "and reads files laid out like it from then on.");
        show_map_columns_button(item);
    }
    offer_redaction_for_current();
    item.setIcon(listbox->style()->standardIcon(icon));
    // The whole outcome, which the row may show shortened, then the details.
    const int first_line_end = details.indexOf('\n');
    item.setToolTip(details.left(first_line_end < 0 ? details.size() : first_line_end) + "\n" + outcome +
                    (first_line_end < 0 ? QString() : details.mid(first_line_end)));
}

}  // namespace quillmere
