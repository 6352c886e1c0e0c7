#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QWidget>

#include "app/desktop.h"
#include "app/statement_consolidator_app.h"
#include "core/pdf_pages.h"
#include "core/platform.h"

int main(int argc, char** argv) {
    // The program started as a reader of a statement's pages by its own run;
    // no window, no Qt.
    if (argc > 1 && argv[1] == quillmere::kPdfWorkerArgument) {
        const std::vector<std::string> arguments(argv + 2, argv + argc);
        return quillmere::run_pdf_page_worker(arguments, stdout, stdin);
    }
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
