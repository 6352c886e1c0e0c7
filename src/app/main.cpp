#include <QApplication>
#include <QWidget>

#include "app/desktop.h"
#include "app/statement_consolidator_app.h"
#include "core/platform.h"

int main(int, char** argv) {
    quillmere::platform::declare_dpi_awareness();
    // The program takes no arguments: Qt is given the program's name alone.
    int qt_argc = 1;
    QApplication application(qt_argc, argv);
    QWidget root;
    quillmere::SystemDesktop desktop;
    quillmere::StatementConsolidatorApp app(root, desktop);
    root.show();
    return application.exec();
}
