#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <QWidget>

#include "app/desktop.h"
#include "app/statement_consolidator_app.h"
#include "core/platform.h"

int main(int argc, char** argv) {
    quillmere::platform::declare_dpi_awareness();
    QApplication application(argc, argv);
    // Ties the window to the menu entry and its icon on Linux desktops.
    QGuiApplication::setDesktopFileName("app.quillmere.Quillmere");
    QWidget root;
    quillmere::SystemDesktop desktop;
    quillmere::StatementConsolidatorApp app(root, desktop);
    // Files given on the command line, as the file manager's "Open with"
    // gives them, go into the list as dropped files do.
    QStringList files;
    for (const QString& argument : QApplication::arguments().mid(1))
        files.append(QFileInfo(argument).absoluteFilePath());
    app.add_dropped(files);
    root.show();
    return application.exec();
}
