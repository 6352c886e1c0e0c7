// Runs the window's "Process Statements" once, off screen, on the files given,
// and prints the status text and the message box it showed, if any:
//   quillmere-window-run OUTPUT_DIR FILE...
// Lets the fault tests run the window's run as another user.
#include <cstdio>

#include <QApplication>
#include <QWidget>

#include "app/statement_consolidator_app.h"
#include "scripted_desktop.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: quillmere-window-run OUTPUT_DIR FILE...\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qt_argc = 1;
    QApplication application(qt_argc, argv);
    QWidget root;
    quillmere::testing::ScriptedDesktop desktop;
    desktop.output = argv[1];
    quillmere::StatementConsolidatorApp app(root, desktop);
    QStringList files;
    for (int i = 2; i < argc; ++i) files.append(QString::fromLocal8Bit(argv[i]));
    desktop.picks.push_back(files);
    app.add_files();
    app.process_files();
    app.wait_for_run();
    std::printf("%s\n", app.status_label().text().toUtf8().constData());
    for (const auto& box : desktop.boxes)
        std::printf("%s: %s\n", box.title.toUtf8().constData(), box.text.toUtf8().constData());
    return 0;
}
