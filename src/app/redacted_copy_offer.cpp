#include "app/redacted_copy_offer.h"

#include <exception>

#include <QDir>
#include <QFileInfo>

#include "app/desktop.h"
#include "core/failure_text.h"
#include "core/platform.h"
#include "outputs/redacted_copy.h"

namespace quillmere {

void offer_redacted_copy(QWidget& owner, Desktop& desktop, const QString& statement_path) {
    const std::string path = statement_path.toStdString();
    const QString suggested = QDir::toNativeSeparators(
        QFileInfo(statement_path).dir().filePath(QString::fromStdString(redacted_copy_name(path))));
    const QString target = desktop.pick_save_path(owner, "Save a Redacted Copy", suggested);
    if (target.isEmpty()) return;
    try {
        const std::filesystem::path written = save_redacted_copy(path, platform::path_from_utf8(target.toStdString()));
        desktop.show_message(
            owner, MessageKind::information, "Redacted Copy Saved",
            "The copy of " + QFileInfo(statement_path).fileName() +
                " keeps its layout, dates and amounts; every name, description, reference and account "
                "number in it is replaced.\n\nIt was saved as " +
                QString::fromStdString(platform::utf8_from_path(written)) +
                "\n\nLook through it before you share it.");
    } catch (const std::exception& failure) {
        desktop.show_message(owner, MessageKind::error, "Redacted Copy Not Saved",
                             QString::fromStdString(failure_text(failure)));
    }
}

}  // namespace quillmere
