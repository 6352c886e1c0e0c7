#include <clocale>

#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <QWidget>

#include "app/desktop.h"
#include "app/statement_consolidator_app.h"
#include "core/platform.h"
#include "parsers/debug_log.h"

namespace {

// Given by the installer's shortcut and the menu entry: the program's own
// folder, and the working folder they start it in, are no place for the
// person's files, so the consolidated files go to Documents and
// debug_log.txt with them.
constexpr const char* kInstalled = "--installed";

}  // namespace

int main(int argc, char** argv) {
    quillmere::platform::declare_dpi_awareness();
    QApplication application(argc, argv);
    // Qt takes the C library's locale from the environment; numbers that
    // libraries write into files must keep their decimal point.
    std::setlocale(LC_NUMERIC, "C");
    const QStringList arguments = QApplication::arguments().mid(1);
    const bool installed = arguments.contains(kInstalled);
    // Ties the window to the menu entry and its icon on Linux desktops: by
    // the entry's name on Wayland, by the window's X11 class (the
    // application's name, which nothing else of Qt's shows here) on X11.
    QGuiApplication::setDesktopFileName("app.quillmere.quillmere");
    QCoreApplication::setApplicationName("app.quillmere.quillmere");
    QWidget root;
    quillmere::SystemDesktop desktop(installed);
    if (installed) quillmere::keep_debug_log_in(desktop.output_dir(), desktop.fallback_output_dir());
    quillmere::StatementConsolidatorApp app(root, desktop);
    // Files given on the command line, as the file manager's "Open with"
    // gives them, go into the list as dropped files do.
    QStringList files;
    for (const QString& argument : arguments)
        if (argument != kInstalled) files.append(QFileInfo(argument).absoluteFilePath());
    app.add_dropped(files);
    root.show();
    return application.exec();
}
