#include "app/output_folder_line.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

#include "app/desktop.h"

namespace quillmere {
namespace {

constexpr const char* kOutputFolderSetting = "output/folder";

QString shown_path(const std::filesystem::path& path) {
    return QDir::toNativeSeparators(QString::fromStdU16String(path.u16string()));
}

}  // namespace

OutputFolderLine::OutputFolderLine(QWidget& parent, QWidget& window, Desktop& desktop)
    : window(window), desktop(desktop) {
    lbl_save_to = new QLabel(&parent);
    lbl_save_to->setObjectName("lbl_save_to");
    lbl_save_to->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path must not widen the window; the tooltip holds it whole.
    lbl_save_to->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    btn_change = new QPushButton("C&hange\u2026", &parent);
    btn_change->setObjectName("btn_change_folder");
    btn_change->setToolTip("Pick the folder the consolidated file and the others are written into");
    QObject::connect(btn_change, &QPushButton::clicked, btn_change, [this] { change(); });
    show_folder();
}

std::filesystem::path OutputFolderLine::folder() const {
    const QString picked = desktop.settings().value(kOutputFolderSetting).toString();
    if (!picked.isEmpty()) return std::filesystem::path(picked.toStdU16String());
    return desktop.output_dir();
}

void OutputFolderLine::change() {
    const QString picked = desktop.pick_folder(window, "Save To", shown_path(folder()));
    if (picked.isEmpty()) return;
    desktop.settings().setValue(kOutputFolderSetting, QDir::cleanPath(picked));
    show_folder();
}

void OutputFolderLine::show_folder() {
    const QString path = shown_path(folder());
    lbl_save_to->setText("Save to: " + path);
    lbl_save_to->setToolTip(path);
}

}  // namespace quillmere
