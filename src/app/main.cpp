#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <QWidget>

#include "app/desktop.h"
#include "app/statement_consolidator_app.h"
#include "core/platform.h"
#include "parsers/debug_log.h"

namespace {

// Keeps debug_log.txt in the folder of the consolidated files.
constexpr const char* kLogBesideOutput = "--log-beside-output";

}  // namespace

int main(int argc, char** argv) {
    quillmere::platform::declare_dpi_awareness();
    QApplication application(argc, argv);
    // Ties the window to the menu entry and its icon on Linux desktops: by
    // the entry's name on Wayland, by the window's X11 class (the
    // application's name, which nothing else of Qt's shows here) on X11.
    QGuiApplication::setDesktopFileName("app.quillmere.quillmere");
    QCoreApplication::setApplicationName("app.quillmere.quillmere");
    QWidget root;
    quillmere::SystemDesktop desktop;
    quillmere::StatementConsolidatorApp app(root, desktop);
    // Files given on the command line, as the file manager's "Open with"
    // gives them, go into the list as dropped files do.
    QStringList files;
    for (const QString& argument : QApplication::arguments().mid(1)) {
        // Given by the menu entry: the home folder, its working directory,
        // is no place for the log.
        if (argument == kLogBesideOutput) {
            quillmere::keep_debug_log_in(desktop.output_dir(), desktop.fallback_output_dir());
            continue;
        }
        files.append(QFileInfo(argument).absoluteFilePath());
    }
    app.add_dropped(files);
    root.show();
    return application.exec();
}
