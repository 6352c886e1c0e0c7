/*
 * Drives the whole statement window under QtTest without a person at it: a scripted desktop
 * answers the dialogs from queues a test fills beforehand and records the boxes, questions and
 * opened paths the test then checks. Before each test slot init builds a fresh window, desktop and
 * app over one temporary folder, and cleanup takes them down. A typical test writes small
 * statements into that folder, queues them as a file pick, starts a run, waits for its end, then
 * compares labels, list rows and written files. Tests of remembered choices replace the window and
 * the app but keep the desktop, which holds the settings.
 */
#include "app/statement_consolidator_app.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QDir>
#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QSpinBox>
#include <QLineEdit>
#include <QCheckBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <map>

#include "app/desktop.h"
#include "app/categorise_dialog.h"
#include "app/map_columns_dialog.h"
#include "app/spending_chart.h"
#include "app/spending_tab.h"
#include "build_paths.h"
#include "core/number_text.h"
#include "scripted_desktop.h"
#include "dbs_statement_builder.h"
#include "ocbc_export_builder.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

using testing::ScriptedDesktop;

// Paths as the list keeps them: with the system's own separators.
QStringList native(const QStringList& paths) {
    // On Windows the slashes become backslashes and elsewhere nothing changes, so a test can state
    // its expected paths with forward slashes and still match on both.
    QStringList native_paths;
    for (const QString& path : paths) native_paths.push_back(QDir::toNativeSeparators(path));
    return native_paths;
}

// A button's words as shown, without the marker of its access key.
QString shown(const QAbstractButton& button) { return QString(button.text()).remove('&'); }

// Gives the text of the rows from top to bottom. After a run that text is the file's name followed
// by its outcome, so a test that compares with bare names also checks that no outcome is shown.
std::vector<QString> rows_of(const QListWidget& list) {
    std::vector<QString> rows;
    for (int i = 0; i < list.count(); ++i) rows.push_back(list.item(i)->text());
    return rows;
}

}  // namespace

// One object of this class serves the whole test program, so its folder, and the input files
// written there, last from one test to the next, while the four pointers are renewed for each. The
// app is built on references to the window and the desktop; it is declared after both so that it
// is also destroyed before them.
class StatementConsolidatorAppTest : public QObject {
    Q_OBJECT

    testing::TempDir folder;
    std::unique_ptr<testing::WorkingDirectory> in_folder;
    std::unique_ptr<QWidget> root;
    std::unique_ptr<ScriptedDesktop> desktop;
    std::unique_ptr<StatementConsolidatorApp> app;

    // Amounts are in cents: an opening balance of 1,000.00, then a deposit of 50000 that brings it
    // to 150000, which a run writes as 500.0 and 1500.0. The name is the same on each call, so a
    // second call in one test gives the same path and not a second file.
    QString statement_pdf() {
        fixtures::StatementAccount account{"120-345678-9", "SINGAPORE DOLLAR", 100000, {}};
        account.entries = {{"01/03/2024", "SALARY", {}, 0, 50000, 150000}};
        const std::string path = folder.file("dbs_mar.pdf");
        fixtures::dbs_statement_pdf({account}).save(path);
        return QString::fromStdString(path);
    }

    // Input files stay in the folder after the test, since cleanup takes away just the program
    // folder and the debug log. A test should therefore write its own inputs and not conclude
    // anything from what else the folder holds.
    QString file(const std::string& name, const std::string& bytes) {
        return QString::fromStdString(folder.write(name, bytes));
    }

    // The answer has to be queued before add_files, which asks the desktop for it at once. An
    // empty list stands for a cancelled dialog.
    void pick(const QStringList& paths) {
        desktop->picks.push_back(paths);
        app->add_files();
    }

    // Gives null when no widget has that object name. The tests cast the result with static_cast
    // and use it unchecked, so renaming a widget in the window means renaming it here as well.
    QWidget* child(const char* name) const { return root->findChild<QWidget*>(name); }

    // Presses "Process Statements" and waits for the run to end.
    void process() {
        // This returns while the files are still being read, so a test that wants to see the
        // window during a run calls it directly. The outcome may be checked after the wait.
        app->process_files();
        app->wait_for_run();
    }

    // A page reader that never answers, so that a run stays under way until
    // it is cancelled.
    PdfReading stalling_reader() {
        // Used by the tests of cancelling. A statement in PDF form given to this reader never
        // finishes, whereas a CSV file in the same run still does, so a run can be held at a known
        // point.
        PdfReading reading;
#ifdef _WIN32
        // A folder of its own each time: a reader killed a moment ago may
        // still hold its file.
        static int readers = 0;
        // The counter is raised before it is used and lives as long as the program, so the folders
        // are reader1, reader2 and so on across tests, and no copy lands on an earlier one.
        const std::filesystem::path reader = folder.path() / ("reader" + std::to_string(++readers)) / "stalls.exe";
        std::filesystem::create_directories(reader.parent_path());
        // The copy throws if the target exists or the source is missing, which ends the test here
        // instead of letting it go on with a reader that cannot start.
        std::filesystem::copy_file(testing::kFakeReaderPath, reader);
#else
        // With exec the sleep takes the shell's place in the same process. Killing the reader then
        // kills the sleep too; without it the shell would die and leave a child sleeping for ten
        // minutes.
        const std::filesystem::path reader = folder.write("stalls", "#!/bin/sh\nexec sleep 600\n");
        // A newly written file has no execute permission, and the script could not be started as a
        // program without it.
        std::filesystem::permissions(reader, std::filesystem::perms::owner_all);
#endif
        reading.worker_program = reader;
        // One worker keeps the test to a single stalled process that cancelling has to end.
        reading.workers = 1;
        return reading;
    }

    // The names in the output folder, for a failure's message.
    QByteArray names_written() const {
        // The names come joined by spaces as bytes, the form QVERIFY2 can print through
        // constData().
        QByteArray names;
        for (const auto& file : written_files()) names += QByteArray::fromStdString(file.filename().string()) + " ";
        return names;
    }

    // A missing output folder gives an empty list, the same as an empty folder; tests that care
    // about the difference ask whether the folder exists. The order of a directory walk is
    // unspecified, so element 0 may be relied on when one file is expected, and with more the
    // caller sorts or counts.
    std::vector<std::filesystem::path> written_files() const {
        std::vector<std::filesystem::path> files;
        if (std::filesystem::exists(desktop->output))
            for (const auto& entry : std::filesystem::directory_iterator(desktop->output))
                files.push_back(entry.path());
        return files;
    }

private slots:
    // QtTest calls this before each test slot. The order matters: the app takes the window and the
    // desktop by reference, and the output folder is set before the app is built because the
    // window shows that folder from the start.
    void init() {
        in_folder = std::make_unique<testing::WorkingDirectory>(folder.path());
        root = std::make_unique<QWidget>();
        desktop = std::make_unique<ScriptedDesktop>();
        // The folder is named but not made. A test can then prove that nothing was written by
        // checking that the folder does not exist.
        desktop->output = folder.path() / "program" / "Output";
        app = std::make_unique<StatementConsolidatorApp>(*root, *desktop);
        // The label exists once the app is built, so this cannot come earlier. It ties a box to
        // the status text at that moment, which tests read as status_while_shown.
        desktop->status = &app->status_label();
        root->show();
        // The tests ask whether widgets are visible, send them keys and measure their layout,
        // which needs a window that has really been shown. A failure here keeps the test slot from
        // running.
        QVERIFY(QTest::qWaitForWindowExposed(root.get()));
    }

    // QtTest calls this after each test, also after a failed one. The app goes first because it
    // refers to the other two. Removing the program folder gives the next test an output folder
    // that does not exist yet; both removals accept that there is nothing to remove.
    void cleanup() {
        app.reset();
        root.reset();
        desktop.reset();
        in_folder.reset();
        std::filesystem::remove_all(folder.path() / "program");
        std::filesystem::remove(folder.path() / "debug_log.txt");
    }

    // Run on the Windows platform by the installer's test, from the
    // installed folder: the style plugin shipped gives the controls of
    // Windows 10 and 11, not those of Windows 2000.
    void theWindowHasWindowsOwnLook() {
        // main puts the offscreen platform into the environment, so in an ordinary run this test
        // is skipped. A -platform argument on the command line takes precedence over the
        // environment and lets it run.
        if (QGuiApplication::platformName() != "windows") QSKIP("only the Windows platform draws Windows' look");
        QCOMPARE(QApplication::style()->name(), QString("windowsvista"));
    }

    // Pins what a person sees before doing anything: titles, words, sizes and the ready state. A
    // deliberate change of wording or of the starting size has to be repeated here.
    void windowAsBuilt() {
        QCOMPARE(root->windowTitle(), QString("Quillmere"));
        QVERIFY(root->windowIcon().availableSizes().contains(QSize(48, 48)));  // its own, not Qt's
        QCOMPARE(root->size(), QSize(600, 450));
        QCOMPARE(QApplication::style()->name(), QString("fusion"));
        QCOMPARE(static_cast<QLabel*>(child("lbl_instruction"))->text(),
                 QString("1. Upload your Bank Statement PDFs:"));
        QCOMPARE(shown(*static_cast<QPushButton*>(child("btn_add"))), QString("Add Files..."));
        QCOMPARE(shown(*static_cast<QPushButton*>(child("btn_clear"))), QString("Clear List"));
        QCOMPARE(shown(app->process_button()), QString("Process Statements"));
        // The words above were compared with the marker removed, so a button that lost its access
        // key would still pass there. This looks at the raw text for the marker.
        for (const char* name : {"btn_add", "btn_clear", "btn_open_file", "btn_show_folder", "btn_process"})
            QVERIFY2(static_cast<QPushButton*>(child(name))->text().contains('&'), name);  // an access key
        QCOMPARE(app->status_label().text(), QString("Ready"));
        QCOMPARE(app->list().count(), 0);
        QCOMPARE(app->list().selectionMode(), QAbstractItemView::ExtendedSelection);
        // The list is empty at this point, so a visible scroll bar shows that it has its place
        // even with nothing to scroll.
        QVERIFY(app->list().verticalScrollBar()->isVisible());
        QCOMPARE(static_cast<QFrame*>(child("frame_bottom"))->frameShape(), QFrame::HLine);
    }

    void layoutTopToBottomAndExtraSpaceToTheList() {
        // Gives heights in the window's own coordinates. The widgets sit in different frames, and
        // their y() alone, being relative to the parent, could not be compared.
        const auto top_of = [&](const char* name) { return child(name)->mapTo(root.get(), QPoint()).y(); };
        QVERIFY(top_of("lbl_instruction") < top_of("listbox"));
        QVERIFY(top_of("listbox") < top_of("btn_add"));
        QCOMPARE(top_of("btn_add"), top_of("btn_clear"));
        QVERIFY(child("btn_add")->x() < child("btn_clear")->x());
        QVERIFY(top_of("btn_add") < top_of("frame_bottom"));
        QVERIFY(top_of("frame_bottom") < top_of("btn_process"));
        QCOMPARE(child("frame_bottom")->width(), 600);  // edge to edge
        QWidget& process = app->process_button();
        // The button's right edge in window coordinates: 585 in a window 600 wide. After the
        // resize below it must be 885 of 900, so the distance of 15 from the edge stays the same.
        QCOMPARE(process.mapTo(root.get(), QPoint(process.width(), 0)).x(), 600 - 10 - 5);

        // Taken before the resize, so that the growth can be compared with it afterwards. The
        // other two heights must come out unchanged, which shows that no part of the extra room
        // went to them.
        const QSize list_before = app->list().size();
        const int instruction_height = child("lbl_instruction")->height();
        const int action_height = child("frame_action")->height();
        root->resize(900, 700);
        // The layout is renewed by events, so the event loop has to turn before the new sizes can
        // be read.
        QTest::qWait(10);
        // The window grew from 600 by 450 to 900 by 700, that is by 300 and 250, and the list must
        // take the whole of both.
        QCOMPARE(app->list().size(), list_before + QSize(300, 250));
        QCOMPARE(child("lbl_instruction")->height(), instruction_height);
        QCOMPARE(child("frame_action")->height(), action_height);
        QCOMPARE(process.mapTo(root.get(), QPoint(process.width(), 0)).x(), 900 - 10 - 5);
    }

    // Six paths are offered and four are listed. The path as a whole decides what is a repeat,
    // both inside one pick and against the list: /b/x.pdf stays although its name is taken, and
    // /a/X.pdf counts as another path than /a/x.pdf. The order is that of first appearance.
    void addFilesSkipsPathsAlreadyListedAndCancelChangesNothing() {
        pick({"/a/x.pdf", "/b/x.pdf", "/a/x.pdf"});
        pick({"/a/x.pdf", "/c/notes.txt", "/a/X.pdf"});
        // A cancelled dialog. The four rows expected below show that it neither empties the list
        // nor adds a blank row.
        pick({});
        QCOMPARE(desktop->dialog_title, QString("Select Bank Statements"));
        QCOMPARE(desktop->dialog_filters,
                 QString("All Supported (*.pdf *.csv *.xls *.xlsx);;PDF Files (*.pdf);;CSV Files (*.csv);;"
                         "Excel Workbooks (*.xls *.xlsx)"));
        const QStringList expected = {"/a/x.pdf", "/b/x.pdf", "/c/notes.txt", "/a/X.pdf"};
        QCOMPARE(app->picked_paths(), native(expected));
        QCOMPARE(rows_of(app->list()), (std::vector<QString>{"x.pdf", "x.pdf", "notes.txt", "X.pdf"}));
        // After adding rows the list still stands at its top.
        QCOMPARE(app->list().verticalScrollBar()->value(), 0);
    }

    // Two things must be emptied together, the rows and the paths against which repeats are
    // judged. If the paths stayed, y.csv would be refused as already listed when it is picked
    // again.
    void clearEmptiesBothAndClearedFilesCanBeAddedAgain() {
        pick({"/a/x.pdf", "/b/y.csv"});
        app->clear_files();
        QVERIFY(app->picked_paths().isEmpty());
        QCOMPARE(app->list().count(), 0);
        // Clearing a list that is already empty must be harmless.
        app->clear_files();
        pick({"/b/y.csv"});
        QCOMPARE(app->picked_paths(), native({"/b/y.csv"}));
        QCOMPARE(rows_of(app->list()), std::vector<QString>{"y.csv"});
        QCOMPARE(app->status_label().text(), QString("Ready"));
    }

    void processingAnEmptyListWarnsAndChangesNothing() {
        // Called without a wait, since an empty list is refused before a run begins. The status
        // staying at Ready and the absent output folder confirm that none did.
        app->process_files();
        QCOMPARE(desktop->boxes.size(), std::size_t{1});
        QCOMPARE(desktop->boxes[0].kind, MessageKind::warning);
        QCOMPARE(desktop->boxes[0].title, QString("No Files"));
        QCOMPARE(desktop->boxes[0].text, QString("Please add at least one PDF file."));
        QCOMPARE(app->status_label().text(), QString("Ready"));
        QVERIFY(!std::filesystem::exists(desktop->output));
    }

    void processingFilesWithoutRowsReportsAndWritesNothing() {
        // None of these counts as a statement: one has another extension, one is nothing but an
        // extension, and the last ends in .bak. Their content matters too: were the second one
        // opened as a PDF it would fail, and the test would meet an error box and not the plain
        // result.
        pick({file("notes.txt", "x"), file(".pdf", "x"), file("x.pdf.bak", "x")});
        process();
        QCOMPARE(desktop->boxes.size(), std::size_t{1});
        QCOMPARE(desktop->boxes[0].kind, MessageKind::information);
        QCOMPARE(desktop->boxes[0].title, QString("Result"));
        QCOMPARE(desktop->boxes[0].text, QString("No transactions found in the provided files."));
        // The box appears while the status still says Processing, and the status goes back to
        // Ready after it, not to Completed, because nothing was written.
        QCOMPARE(desktop->boxes[0].status_while_shown, QString("Processing..."));
        QCOMPARE(app->status_label().text(), QString("Ready"));
        QVERIFY(!std::filesystem::exists(desktop->output));
    }

    void processingWritesTheFileAndOpensTheFolder() {
        // The smallest export that still reads: it names no account and has no deposit or balance
        // column. The row written for it therefore has Unknown as its account, an empty deposit
        // and a balance of 0.0.
        const QString csv = file("ocbc.csv", "Transaction date,Description,Withdrawals (SGD)\n"
                                             "02/03/2024,CARD,1.00\n");
        pick({statement_pdf(), csv});
        const QStringList before = app->picked_paths();
        app->list().item(1)->setSelected(true);  // a selection changes nothing
        process();
        QVERIFY(desktop->boxes.empty());
        QCOMPARE(app->status_label().text(), QString("Completed!"));
        // The folder is opened exactly once for the run, not once for each input file.
        QCOMPARE(desktop->opened, std::vector<std::filesystem::path>{desktop->output});
        const auto files = written_files();
        QCOMPARE(files.size(), std::size_t{1});
        const std::string contents = testing::read_file(files[0]);
        // The line follows from the statement's cents: no withdrawal, 50000 as 500.0 and 150000 as
        // 1500.0, with the date turned from 01/03/2024 into 2024/03/01.
        QVERIFY(contents.find("dbs_mar.pdf,120-345678-9,2024/03/01,SALARY,0.0,500.0,1500.0,SGD") !=
                std::string::npos);
        QVERIFY(contents.find("ocbc.csv,Unknown,2024/03/02,CARD,1.0,,0.0,SGD") != std::string::npos);
        QCOMPARE(app->picked_paths(), before);

        // A changed list keeps the last run's status, but no longer its outcomes
        // or the file it wrote.
        pick({"/elsewhere/z.pdf"});
        QCOMPARE(app->status_label().text(), QString("Completed!"));
        // The outcomes have gone from the rows of the earlier files as well, not just been left
        // off the new one.
        QCOMPARE(rows_of(app->list()), (std::vector<QString>{"dbs_mar.pdf", "ocbc.csv", "z.pdf"}));
        QCOMPARE(app->result_label().text(), QString());
    }

    void aFailureShowsTheErrorAndWritesNothing() {
        // The good file comes first and is read without trouble, yet nothing of it may be written
        // once the second one fails. No skip answer is queued, and the desktop then answers that
        // the run should stop.
        pick({statement_pdf(), file("broken.pdf", "not a pdf")});
        process();
        QCOMPARE(desktop->boxes.size(), std::size_t{1});
        QCOMPARE(desktop->boxes[0].kind, MessageKind::error);
        QCOMPARE(desktop->boxes[0].title, QString("Error"));
        QCOMPARE(desktop->boxes[0].text,
                 "An error occurred: cannot open " + app->picked_paths()[1] + ": not a PDF file");
        // The word stays when the list is cleared below, since the status tells of the last run
        // and not of the list.
        QCOMPARE(app->status_label().text(), QString("Error"));
        QVERIFY(!std::filesystem::exists(desktop->output));
        app->clear_files();
        QCOMPARE(app->status_label().text(), QString("Error"));
    }

    // Runs the same window four times, so the counts below add up: questions go 1, 2, 3, 3 and
    // files written 1, 1, 2. A step added in the middle shifts the numbers after it.
    void aFileThatFailsCanBeSkippedOrStopTheRun() {
        const QString good = statement_pdf();
        const QString broken = file("broken.pdf", "not a pdf");
        pick({broken, good});
        // One answer serves one question. The second run finds the queue empty and gets the
        // default, to stop.
        desktop->skip_answers = {Desktop::FailedFileAnswer::skip};
        process();
        QCOMPARE(desktop->skip_questions.size(), std::size_t{1});
        QCOMPARE(desktop->skip_questions[0].first, QString("broken.pdf"));
        // The question carries the bare file name for the person and the full message with the
        // path apart from it. The list's row repeats that same message after the skip.
        QCOMPARE(desktop->skip_questions[0].second, "cannot open " + app->picked_paths()[0] + ": not a PDF file");
        QVERIFY(desktop->boxes.empty());
        QCOMPARE(app->status_label().text(), QString::fromUtf8("Completed \u2014 1 file skipped"));
        QCOMPARE(rows_of(app->list())[0], QString::fromUtf8("broken.pdf \u2014 skipped: cannot open ") +
                                              app->picked_paths()[0] + ": not a PDF file");
        QCOMPARE(written_files().size(), std::size_t{1});

        // Stop, the default answer, ends the run as it always did.
        process();
        QCOMPARE(desktop->skip_questions.size(), std::size_t{2});
        QCOMPARE(desktop->boxes.size(), std::size_t{1});
        QCOMPARE(desktop->boxes[0].title, QString("Error"));
        QCOMPARE(app->status_label().text(), QString("Error"));
        QCOMPARE(written_files().size(), std::size_t{1});

        // Remove from List skips it and takes it out, the good file's row keeping its outcome.
        desktop->skip_answers = {Desktop::FailedFileAnswer::remove_from_list};
        process();
        QCOMPARE(desktop->skip_questions.size(), std::size_t{3});
        // The removal takes place within the run, so the path must leave both the list of paths
        // and the rows, and the outcome must end up on the row that moved up.
        QCOMPARE(app->picked_paths(), QStringList{QDir::toNativeSeparators(good)});
        QCOMPARE(app->list().count(), 1);
        QVERIFY(app->list().item(0)->text().startsWith(QString::fromUtf8("dbs_mar.pdf \u2014 1 row")));
        QCOMPARE(written_files().size(), std::size_t{2});
        // The next run has nothing to ask.
        process();
        QCOMPARE(desktop->skip_questions.size(), std::size_t{3});
    }

    void theSaveToLineShowsWhereFilesGoAndChangeKeepsAFolder() {
        // The label is fetched once and read again after each change, so the comparisons also
        // prove that the window updates the same label in place.
        auto* save_to = static_cast<QLabel*>(child("lbl_save_to"));
        const auto shown_path = [](const std::filesystem::path& path) {
            return QDir::toNativeSeparators(QString::fromStdU16String(path.u16string()));
        };
        QCOMPARE(save_to->text(), "Save to: " + shown_path(desktop->output));
        const std::filesystem::path picked = folder.path() / "picked";
        std::filesystem::create_directories(picked);
        // A null string is a cancelled folder dialog. The label must keep the old folder, and the
        // dialog must have started from the folder in use.
        desktop->folder_picks = {QString()};  // cancelled
        static_cast<QPushButton*>(child("btn_change_folder"))->click();
        QCOMPARE(desktop->folder_start, shown_path(desktop->output));
        QCOMPARE(save_to->text(), "Save to: " + shown_path(desktop->output));
        desktop->folder_picks = {QString::fromStdU16String(picked.u16string())};
        static_cast<QPushButton*>(child("btn_change_folder"))->click();
        QCOMPARE(save_to->text(), "Save to: " + shown_path(picked));
        pick({statement_pdf()});
        process();
        QCOMPARE(app->status_label().text(), QString("Completed!"));
        // The run has to write to the folder picked and must not create the former one on the way.
        QVERIFY(!std::filesystem::exists(desktop->output));
        QCOMPARE(std::distance(std::filesystem::directory_iterator(picked), std::filesystem::directory_iterator()), 1);

        // A new window writes where the person said.
        app.reset();
        // The old window goes here, after the app that refers to it. The desktop stays, and with
        // it the stored settings, which is the only way the new app can know the picked folder.
        root = std::make_unique<QWidget>();
        app = std::make_unique<StatementConsolidatorApp>(*root, *desktop);
        QCOMPARE(static_cast<QLabel*>(child("lbl_save_to"))->text(), "Save to: " + shown_path(picked));
    }

    // The list changed: the rows of the last run are no longer what it would
    // give, and the files just added must be in sight.
    void changingTheListHidesTheLastRunsRows() {
        // The picked file is the same in both halves, but the list is changed in two ways: by
        // clearing it and by adding to it. Both must bring back the first tab; tab 1 holds the
        // rows and is shown when a run ends.
        pick({statement_pdf()});
        process();
        auto* tabs = static_cast<QTabWidget*>(child("tabs"));
        QCOMPARE(tabs->currentIndex(), 1);
        app->clear_files();
        QCOMPARE(tabs->currentIndex(), 0);
        // Being sent back to the list is not enough, since the person could still switch to rows
        // that no longer belong to it. The tab is disabled too.
        QVERIFY(!tabs->isTabEnabled(1));
        QVERIFY(app->result_label().text().isEmpty());
        pick({statement_pdf()});
        process();
        QCOMPARE(tabs->currentIndex(), 1);
        pick({file("more.csv", fixtures::ocbc_export(1))});
        QCOMPARE(tabs->currentIndex(), 0);
    }

    // Alt and a letter must reach one control, not move between several.
    void everyAccessKeyIsUnique() {
        // Gathers the controls under their key and not just a count, so that a failure can name
        // the ones that clash.
        std::map<QChar, QStringList> by_key;
        const auto note = [&](const QString& text, const QString& what) {
            // Finds the marker and takes the character after it, in lower case so that two cases
            // of one letter clash. In Spen&ding the marker is at 4 and the key is d. Text without
            // a marker is passed over.
            const qsizetype marker = text.indexOf(QRegularExpression("&[^&]"));
            if (marker >= 0) by_key[text.at(marker + 1).toLower()].append(what);
        };
        for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) note(button->text(), button->objectName());
        // Qt treats the marker in a label as an access key when the label has a buddy to hand the
        // focus to. Without one the label takes part in no clash and is left out.
        for (QLabel* label : root->findChildren<QLabel*>())
            if (label->buddy() != nullptr) note(label->text(), label->objectName());
        auto* tabs = static_cast<QTabWidget*>(child("tabs"));
        for (int tab = 0; tab < tabs->count(); ++tab) note(tabs->tabText(tab), tabs->tabText(tab));
        // Guards against an empty pass: if the controls were not found or had lost their markers,
        // the loop below would have nothing to object to.
        QVERIFY(by_key.size() >= 9);
        for (const auto& [key, controls] : by_key)
            QVERIFY2(controls.size() == 1, qPrintable(QString("Alt+%1: %2").arg(key).arg(controls.join(", "))));
    }

    void theFirstFileDialogOpensInDocuments() {
        QSettings& settings = desktop->settings();
        // Nothing has been remembered on this fresh desktop, so the answer is the system's
        // documents folder. After a file has been remembered it is the folder that holds the file,
        // not the file's own path.
        QCOMPARE(file_dialog_folder(settings), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        remember_file_dialog_folder(settings, QString::fromStdString(folder.file("jan.pdf")));
        // Compared as QDir, which looks past differences in separators or a trailing slash that
        // plain strings would trip over.
        QCOMPARE(QDir(file_dialog_folder(settings)), QDir(QString::fromStdString(folder.path().string())));
    }

    void aFolderThatCannotBeOpenedIsAnErrorButTheFileStays() {
        // The failure comes after the file was written, which the test shows twice: the status
        // reads Completed while the box is up, and the output folder holds one file afterwards.
        desktop->opening_fails = true;
        pick({statement_pdf()});
        process();
        QCOMPARE(desktop->boxes.size(), std::size_t{1});
        QCOMPARE(desktop->boxes[0].kind, MessageKind::error);
        QCOMPARE(desktop->boxes[0].status_while_shown, QString("Completed!"));
        QVERIFY(desktop->boxes[0].text.startsWith("An error occurred: the shell cannot open"));
        QCOMPARE(app->status_label().text(), QString("Error"));
        QCOMPARE(written_files().size(), std::size_t{1});
    }

    void theWindowHasNoMinimumSizeOfItsOwn() {
        QCOMPARE(root->minimumSize(), QSize(0, 0));
        // Far smaller than the contents would like. A layout that enforced its minimum would make
        // the window larger than asked, and the comparison after the events would fail.
        root->resize(120, 90);
        QTest::qWait(10);
        QCOMPARE(root->size(), QSize(120, 90));
    }

    void droppedFilesAndFoldersAreAddedAsPicksAre() {
        const std::filesystem::path dropped = folder.path() / "dropped";
        // The folder holds a case for each rule: extensions in either case, a file of another
        // kind, and a PDF one level down. Four of the six are expected in the list, so the note is
        // passed over and the subfolder is not entered.
        std::filesystem::create_directories(dropped / "sub");
        for (const char* name : {"b.pdf", "a.CSV", "notes.txt", "sub/c.pdf", "uob.xls", "book.XLSX"})
            folder.write(std::string("dropped/") + name, "x");
        const QString single = file("single.pdf", "x");
        QMimeData data;
        // The same file comes twice and the last item is a web address and not a local file. The
        // repeat and the address must both drop out.
        data.setUrls({QUrl::fromLocalFile(single), QUrl::fromLocalFile(QString::fromStdString(dropped.string())),
                      QUrl::fromLocalFile(single), QUrl("https://example.com/x.pdf")});
        // In a scrolling list the viewport receives the drag events, not the list itself, so the
        // events are sent there.
        QWidget& viewport = *app->list().viewport();
        // The entering event must be accepted first, since Qt delivers a drop to a widget that
        // accepted the drag.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&viewport, &drop);
        const QString in_folder = QString::fromStdString(dropped.string()) + "/";
        // The single file keeps its place as the first thing dropped; the folder's files follow,
        // sorted by name without regard to the order they were written in.
        QCOMPARE(app->picked_paths(), native({single, in_folder + "a.CSV", in_folder + "b.pdf", in_folder + "book.XLSX",
                                              in_folder + "uob.xls"}));
        QCOMPARE(rows_of(app->list()), (std::vector<QString>{"single.pdf", "a.CSV", "b.pdf", "book.XLSX", "uob.xls"}));
        QCOMPARE(app->list().item(1)->toolTip(), QDir::toNativeSeparators(in_folder + "a.CSV"));  // the full path
    }

    // Follows one list through a multiple delete, a single delete, an undo and the menu's action.
    // Rows 0 and 2 are chosen because they are not adjacent, so removing the first moves the
    // second and a removal by stale position would take the wrong file.
    void deleteAndRemoveTakeOutTheSelectedRows() {
        pick({"/a/x.pdf", "/b/y.csv", "/c/z.pdf", "/d/w.csv"});
        app->list().item(0)->setSelected(true);
        app->list().item(2)->setSelected(true);
        // The list must have the focus to get the Delete key as a person's key press would reach
        // it.
        app->list().setFocus();
        QTest::keyClick(&app->list(), Qt::Key_Delete);
        QCOMPARE(app->picked_paths(), native({"/b/y.csv", "/d/w.csv"}));
        QCOMPARE(rows_of(app->list()), (std::vector<QString>{"y.csv", "w.csv"}));
        // The row that took the first removed one's place is selected, ready for the next Delete.
        QCOMPARE(app->list().currentRow(), 0);
        // One row and not none is selected after a removal, which is what lets the next key press
        // below delete y.csv without any selecting.
        QCOMPARE(app->list().selectedItems().size(), 1);
        QTest::keyClick(&app->list(), Qt::Key_Delete);
        QCOMPARE(app->picked_paths(), native({"/d/w.csv"}));
        QCOMPARE(app->list().currentRow(), 0);
        QTest::keyClick(root.get(), Qt::Key_Z, Qt::ControlModifier);  // y.csv back
        // Undo puts y.csv back above w.csv, where it stood, and not at the end of the list.
        QCOMPARE(rows_of(app->list()), (std::vector<QString>{"y.csv", "w.csv"}));
        QAction* remove = root->findChild<QAction*>("act_remove");
        QVERIFY(remove != nullptr);
        QCOMPARE(remove->text(), QString("Remove"));
        QVERIFY(app->list().actions().contains(remove));
        // Replaces the selection and does not add to it. If row 0 stayed selected from before, the
        // action would take out both rows.
        app->list().setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
        remove->trigger();
        QCOMPARE(app->picked_paths(), native({"/b/y.csv"}));
        // The last row removed: the one above it is selected.
        QCOMPARE(app->list().currentRow(), 0);
    }

    void eachRowShowsWhatItsFileGave() {
        // Has one pending row and one settled, and no credit limit above its table. That gives
        // three things to show in one row text: the count of 2, the 1 pending, and the warning
        // about balances that start from 0.
        const QString card_export = file("card.csv",
                                         "\"Card Transaction Details For:\",\"DBS Visa 4111-1111-1111-1234\"\n"
                                         "\"Transaction Date\",\"Transaction Posting Date\",\"Transaction "
                                         "Description\",\"Transaction Status\",\"Debit Amount\",\"Credit Amount\"\n"
                                         "\"02 Feb 2026\",\"\",\"GRAB\",\"Pending\",\"9.50\",\"\"\n"
                                         "\"01 Feb 2026\",\"02 Feb 2026\",\"SHOP\",\"Settled\",\"20\",\"\"\n");
        // One file for each kind of outcome: read without remarks, passed over as no statement,
        // read without giving rows, and read with a warning.
        pick({statement_pdf(), file("notes.txt", "x"), file("no_header.csv", "a,b\n"), card_export});
        app->process_files();
        // Checked between the start and the wait, since the busy cursor lasts just as long as the
        // run.
        QCOMPARE(root->cursor().shape(), Qt::BusyCursor);
        app->wait_for_run();
        QCOMPARE(root->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(rows_of(app->list()),
                 (std::vector<QString>{QString::fromUtf8("dbs_mar.pdf \u2014 1 row, DBS consolidated statement"),
                                       QString::fromUtf8("notes.txt \u2014 skipped: not a statement"),
                                       QString::fromUtf8("no_header.csv \u2014 no rows: Header not found"),
                                       QString::fromUtf8("card.csv \u2014 2 rows (1 pending), DBS card export "
                                                         "\u26A0 no credit limit above the table; the balances "
                                                         "start from 0 and are not the bank's")}));
        for (int i = 0; i < app->list().count(); ++i) {
            // An icon and a tooltip that starts with the full path are required on all four rows,
            // whatever the outcome, as the row's text has just the file name.
            QVERIFY(!app->list().item(i)->icon().isNull());
            QVERIFY(app->list().item(i)->toolTip().startsWith(app->picked_paths()[i]));
        }
    }

    void aFileThatFailedOrHasFindingsOffersARedactedCopy() {
        // A card export that reads but, having no credit limit above its table, comes with a
        // remark. The remark is what makes the redacted copy available; the statement beside it
        // has none and serves as the counterexample.
        const QString failing = file("cards.csv",
                                     "\"Card Transaction Details For:\",\"DBS Visa 4111-1111-1111-1234\"\n"
                                     "\"Transaction Date\",\"Transaction Posting Date\",\"Transaction "
                                     "Description\",\"Debit Amount\",\"Credit Amount\"\n"
                                     "\"01 Feb 2026\",\"02 Feb 2026\",\"TAN AH KOW\",\"20\",\"\"\n");
        pick({statement_pdf(), failing});
        process();
        QAction* save_redacted = root->findChild<QAction*>("act_save_redacted");
        QVERIFY(save_redacted != nullptr);
        QCOMPARE(save_redacted->text(), QString::fromUtf8("Save a redacted copy\u2026"));
        // The action follows the current row: it is hidden for row 0 and shown for row 1. A test
        // that triggers it has to choose the row first.
        app->list().setCurrentRow(0);  // read with nothing to say
        QVERIFY(!save_redacted->isVisible());
        app->list().setCurrentRow(1);
        QVERIFY(save_redacted->isVisible());

        // The first answer cancels the save dialog. The second is a file that already exists, so
        // the save has to find a free name and leave the content mine as it was.
        desktop->save_paths = {QString(), file("mine.csv", "mine")};
        save_redacted->trigger();  // cancelled
        // The suggestion is the input's own name with -redacted added, in the folder of the
        // original.
        QCOMPARE(desktop->save_suggested, QString::fromStdString(folder.file("cards-redacted.csv")));
        QVERIFY(desktop->boxes.empty());
        save_redacted->trigger();
        QCOMPARE(desktop->boxes.size(), std::size_t{1});
        QCOMPARE(desktop->boxes[0].kind, MessageKind::information);
        // The name taken stays as it was; the copy gets a free one.
        QVERIFY(desktop->boxes[0].text.contains(QString::fromStdString(folder.file("mine_2.csv"))));
        QCOMPARE(testing::read_file(folder.path() / "mine.csv"), std::string("mine"));
        const std::string copy = testing::read_file(folder.path() / "mine_2.csv");
        // Both sides of the redaction are checked: the name in the description is gone, while the
        // date cell is still there, so the copy remains readable as the same kind of export.
        QVERIFY(copy.find("AH KOW") == std::string::npos);
        QVERIFY(copy.find("\"01 Feb 2026\"") != std::string::npos);

        app->clear_files();
        QVERIFY(!save_redacted->isVisible());
    }

    void anExportNoFormReadsIsMappedSavedAndReadAgain() {
        // Runs newest first, and its balances follow: 79.50 plus 1000.00 is 1079.50, less 10.00 is
        // 1069.50. This lets the dialog notice a wrongly chosen column. The doubled spaces in the
        // last description test that they are drawn together into one.
        const QString unknown = file("maybank.csv",
                                     "Maybank Singapore\nAccount No:,04123456789\n"
                                     "Posting Date,Description,Debit,Credit,Balance\n"
                                     "07 Mar 2026,GRAB,10.00,,1069.50\n"
                                     "05 Mar 2026,SALARY,,1000.00,1079.50\n"
                                     "02 Mar 2026,NTUC   FAIRPRICE,20.50,,79.50\n");
        pick({statement_pdf(), unknown});
        process();
        QCOMPARE(app->status_label().text(), QString::fromUtf8("Completed \u2014 1 file gave no rows"));
        QAction* map_columns = root->findChild<QAction*>("act_map_columns");
        QVERIFY(map_columns != nullptr);
        app->list().setCurrentRow(0);  // a statement that read
        QVERIFY(!map_columns->isVisible());
        app->list().setCurrentRow(1);
        QVERIFY(map_columns->isVisible());
        QVERIFY(app->list().item(1)->toolTip().contains(QString::fromUtf8("Map Columns\u2026 (Ctrl+M")));

        // A failed comparison inside the callbacks below leaves just that callback, not the test.
        // This flag is set after the last of the comparisons, so its check at the end proves that
        // they were reached and passed.
        bool checked = false;
        app->map_columns_opened = [&](MapColumnsDialog& dialog) {
            // The callback comes as the dialog is being opened, so the checks are put on a timer
            // tied to the dialog. They run from the event loop once the dialog is up, and are
            // dropped if it goes away first.
            QTimer::singleShot(0, &dialog, [&] {
                // Guessed from the file: its header, the date's form, each column's content.
                QCOMPARE(dialog.header_row().value(), 3);
                QCOMPARE(dialog.date_format().currentText(), QString("DD Mon YYYY"));
                const std::vector<int> roles = {MapColumnsDialog::date, MapColumnsDialog::description,
                                                MapColumnsDialog::withdrawal, MapColumnsDialog::deposit,
                                                MapColumnsDialog::balance};
                for (int column = 0; column < 5; ++column) QCOMPARE(dialog.role_of(column).currentIndex(), roles[column]);
                QCOMPARE(dialog.account_label().text(), QString("Account No"));
                QCOMPARE(dialog.order().currentText(), QString("Newest first"));
                // The rows show as soon as the columns are known, money as money.
                QCOMPARE(dialog.preview().rowCount(), 3);
                // The preview has its columns in the order of the rows table, with the description
                // at 3, the withdrawal at 4, the deposit at 5 and the balance at 6. Row 2 is the
                // oldest, since the newest comes first.
                QCOMPARE(dialog.preview().item(2, 3)->text(), QString("NTUC FAIRPRICE"));
                QCOMPARE(dialog.preview().item(2, 4)->text(), QString("20.50"));
                QCOMPARE(dialog.preview().item(1, 6)->text(), QString("1,079.50"));
                QVERIFY(dialog.findings().text().startsWith("3 rows from the records shown."));
                // The bank's name is needed to save.
                dialog.save();
                // The first attempt to save must be refused with a reason and leave the dialog
                // open, for the checks below go on in it.
                QCOMPARE(dialog.findings().text(), QString("Not saved: Give the bank's name."));

                // Typed in, the keyboard alone.
                dialog.bank_field().setFocus();
                QTest::keyClicks(&dialog.bank_field(), "Maybank");
                QCOMPARE(dialog.preview().rowCount(), 3);
                // Deposits taken for withdrawals: the balances no longer follow, and it shows at once.
                dialog.role_of(3).setFocus();
                // One step up in the box turns the deposit column into a second withdrawal column.
                // It depends on the two roles being neighbours in the box; the salary then no
                // longer leads to its printed balance and the finding appears.
                QTest::keyClick(&dialog.role_of(3), Qt::Key_Up);
                QCOMPARE(dialog.role_of(3).currentIndex(), int(MapColumnsDialog::withdrawal));
                QVERIFY(dialog.findings().text().contains("is not the"));
                // Back to the right role, where the finding must vanish by itself. It shows that
                // the check is made anew on each change and does not pile up old findings.
                QTest::keyClick(&dialog.role_of(3), Qt::Key_Down);
                QVERIFY(!dialog.findings().text().contains("is not the"));
                dialog.layout_name().setText("Maybank savings");
                dialog.resize(900, 720);
                checked = true;
                dialog.save();
            });
        };
        // The row shows its own button, not only the context menu's entry.
        app->list().setCurrentRow(0);
        auto* row_button = app->list().itemWidget(app->list().item(1))->findChild<QPushButton*>("btn_map_columns_row");
        QVERIFY(row_button != nullptr);
        QCOMPARE(row_button->text(), QString::fromUtf8("Map Columns\u2026"));
        QVERIFY(app->list().itemWidget(app->list().item(0)) == nullptr);  // a statement that read has none
        // The click opens the dialog, whose checks and final save run from the timer. Saving sets
        // off another run, so the wait comes next and the results are read after it.
        row_button->click();
        app->wait_for_run();
        QVERIFY(checked);

        // Saved into the layouts folder, and the file read again through it.
        const std::filesystem::path saved = desktop->layouts_folder() / "maybank-savings.toml";
        QVERIFY(std::filesystem::exists(saved));
        QVERIFY(app->list().item(1)->text().contains("3 rows, Maybank savings"));
        // The size given to the dialog during the checks is stored, so that it can open that way
        // again.
        QCOMPARE(desktop->stored.value("map_columns/size").toSize(), QSize(900, 720));
        // The run before and the run again.
        const auto written = written_files();
        QCOMPARE(written.size(), std::size_t{2});
        // The two files come in no certain order, so the test counts those with the row instead of
        // picking one. The first run got nothing from this export, hence exactly one file has it.
        const auto with_the_rows = std::count_if(written.begin(), written.end(), [](const std::filesystem::path& path) {
            return testing::read_file(path).find("maybank.csv,04123456789,2026/03/02,NTUC FAIRPRICE,20.5,,79.5,SGD") !=
                   std::string::npos;
        });
        QCOMPARE(with_the_rows, 1);
    }

    void aFileWithoutAHeaderIsMappedByItsCells() {
        // No titles and no separate columns for money in and out. The sign of the third cell
        // decides: the interest of 0.12 is a deposit, and the coffee at -4.50 must come out as a
        // withdrawal of 4.50.
        const QString unknown = file("gxs.csv", "2026-01-09,Interest,0.12\n2026-01-02,Coffee,-4.50\n");
        MapColumnsDialog dialog(unknown, desktop->layouts_folder(), desktop->stored, root.get());
        // The guess found dates and amounts already on the first line, so there is no header line
        // to name.
        QCOMPARE(dialog.header_row().value(), 0);
        QCOMPARE(dialog.role_of(0).currentIndex(), int(MapColumnsDialog::date));
        QCOMPARE(dialog.role_of(1).currentIndex(), int(MapColumnsDialog::description));
        QCOMPARE(dialog.role_of(2).currentIndex(), int(MapColumnsDialog::amount_plus_deposit));
        dialog.bank_field().setText("GXS");
        const MappedLayout layout = dialog.layout();
        // Without titles, the kinds of the cells are what the layout keeps to recognise such a
        // file by.
        QVERIFY(layout.cells == std::vector<CellKind>({CellKind::date, CellKind::text, CellKind::money}));
        QCOMPARE(dialog.preview().rowCount(), 2);
        QCOMPARE(dialog.preview().item(1, 4)->text(), QString("4.50"));  // the coffee, a withdrawal
        // Cancel writes nothing.
        dialog.reject();
        // Asking this of a missing folder throws, so the line also confirms that the folder is
        // there. The desktop is new for each test, so a layout saved by an earlier one would not
        // be found here.
        QVERIFY(std::filesystem::is_empty(desktop->layouts_folder()));
    }

    // A bank's own category column is guessed from its title and saved.
    void aBanksCategoryColumnIsMapped() {
        // The last column's title and its words are the point here. It must be taken for a
        // category and not for a second description, and the title itself is what the layout
        // stores to find it again.
        const QString trust = file("trust.csv", "Date,Merchant,Amount,Category\n"
                                                "03/02/2026,SHOPEE,25.90,Shopping\n01/02/2026,KOPI,4.50,Food & Drink\n");
        MapColumnsDialog dialog(trust, desktop->layouts_folder(), desktop->stored, root.get());
        QCOMPARE(dialog.role_of(3).currentIndex(), int(MapColumnsDialog::category));
        dialog.bank_field().setText("Trust");
        QCOMPARE(dialog.layout().category_column.title, std::string("Category"));
        dialog.reject();
    }

    // The order is worked out from the dates and saved; a stated order the
    // dates contradict is said, never followed in silence.
    void theOrderOfTheRowsIsTakenFromTheirDates() {
        // Dates rise from 1 to 4 March, the reverse of how rows come out. The preview has to turn
        // them round, so the last line of the file becomes row 0 and the salary of 3,000.00 row 2.
        const QString oldest_first = file("oldest.csv", "Date,Details,Withdrawal,Deposit\n"
                                                        "01/03/2026,SALARY,,\"3,000.00\"\n"
                                                        "02/03/2026,KOPI,6.80,\n"
                                                        "04/03/2026,GRAB,12.00,\n");
        MapColumnsDialog dialog(oldest_first, desktop->layouts_folder(), desktop->stored, root.get());
        QCOMPARE(dialog.order().currentText(), QString("Oldest first"));
        QCOMPARE(dialog.preview().item(0, 3)->text(), QString("GRAB"));  // newest first, as every file comes out
        QCOMPARE(dialog.preview().item(2, 5)->text(), QString("3,000.00"));
        QCOMPARE(dialog.layout(false).order, RowOrder::oldest_first);
        // Told otherwise, the rows still follow the dates, and the findings say so.
        dialog.order().setCurrentIndex(0);
        QCOMPARE(dialog.preview().item(0, 3)->text(), QString("GRAB"));
        QVERIFY(dialog.findings().text().contains("the dates run oldest first; the layout says newest first"));
        dialog.reject();
    }

    // Outside a dialog, Return does not press a Qt push button by default, so the window has to
    // see to it. The emptied list proves that the button really acted.
    void enterPressesTheFocusedButton() {
        pick({"/a/x.pdf"});
        QWidget* clear = child("btn_clear");
        clear->setFocus();
        QTest::keyClick(clear, Qt::Key_Return);
        QVERIFY(app->picked_paths().isEmpty());
    }

    void theStatusLineNamesTheFileAndItCanBeOpened() {
        auto* open_file = static_cast<QPushButton*>(child("btn_open_file"));
        auto* show_folder = static_cast<QPushButton*>(child("btn_show_folder"));
        QCOMPARE(shown(*open_file), QString("Open File"));
        QCOMPARE(shown(*show_folder), QString("Show in Folder"));
        // Before the first run there is no file to open or show, so both buttons start disabled.
        // They are disabled again after the failed run at the end.
        QVERIFY(!open_file->isEnabled() && !show_folder->isEnabled());

        pick({statement_pdf()});
        process();
        const auto files = written_files();
        QCOMPARE(files.size(), std::size_t{1});
        // The whole path can be read without hovering: the folder, then the name.
        QCOMPARE(app->result_label().text(), QString::fromStdString(files[0].parent_path().string()) +
                                                 QDir::separator() + "\n" +
                                                 QString::fromStdString(files[0].filename().string()));
        QVERIFY(app->result_label().isVisible());
        QVERIFY(open_file->isEnabled() && show_folder->isEnabled());
        QTest::mouseClick(open_file, Qt::LeftButton);
        QTest::mouseClick(show_folder, Qt::LeftButton);
        // The two clicks are told apart by their order: opening the file records the file, showing
        // it records its folder.
        QCOMPARE(desktop->opened_paths, (std::vector<std::filesystem::path>{files[0], desktop->output}));

        // No program for CSV files: the workbook written beside it opens, and
        // without one the person is asked which program should.
        desktop->no_program_for = {"csv"};
        desktop->opened_paths.clear();
        QTest::mouseClick(open_file, Qt::LeftButton);
        QCOMPARE(desktop->chosen_programs, std::vector<std::filesystem::path>{files[0]});
        app->also_write_action(OutputFormat::xlsx).setChecked(true);
        process();
        QTest::mouseClick(open_file, Qt::LeftButton);
        QCOMPARE(desktop->opened_paths.size(), std::size_t{1});
        QCOMPARE(desktop->opened_paths[0].extension(), std::filesystem::path(".xlsx"));
        // Still the one choice from before. With a workbook beside the file nothing had to be
        // asked the second time.
        QCOMPARE(desktop->chosen_programs.size(), std::size_t{1});
        QVERIFY(desktop->boxes.empty());
        app->also_write_action(OutputFormat::xlsx).setChecked(false);

        // A failed run has no result, so the name of the file from the run before must not stay on
        // show with buttons that open it.
        pick({file("broken.pdf", "not a pdf")});
        process();
        QCOMPARE(app->status_label().text(), QString("Error"));
        QCOMPARE(app->result_label().text(), QString());
        QVERIFY(!open_file->isEnabled() && !show_folder->isEnabled());
    }

    void aLockedPdfAsksForItsPasswordOnceMoreWhenWrongAndCancelSkipsOnlyIt() {
        // The same statement is used plain and locked, so whatever differs in the outcome comes
        // from the password.
        const QString plain = statement_pdf();
        const std::string locked = folder.file("locked.pdf");
        // The first word after the option is the password that opens the file, the second the
        // owner's, and 256 the key length. A result other than 0 includes qpdf not being
        // installed, and the test is then skipped, not failed.
        if (std::system(("qpdf --encrypt secret owner 256 -- '" + plain.toStdString() + "' '" + locked + "'").c_str()) != 0)
            QSKIP("qpdf is needed to lock a PDF");
        pick({QString::fromStdString(locked)});
        // Two answers for one file: the first is refused and leads to a second prompt. The flag
        // recorded with each prompt tells whether an earlier password was wrong, so it is false
        // and then true.
        desktop->passwords = {QString("wrong"), QString("secret")};
        process();
        QCOMPARE(app->status_label().text(), QString("Completed!"));
        QCOMPARE(desktop->password_prompts,
                 (std::vector<std::pair<QString, bool>>{{"locked.pdf", false}, {"locked.pdf", true}}));

        // Cancel at the prompt leaves that file out; the others are read.
        desktop->password_prompts.clear();
        // An empty optional is Cancel at the prompt. The file is asked about again although it was
        // opened in the run before, so a password does not carry over to the next run.
        desktop->passwords = {std::nullopt};
        pick({plain});
        process();
        QCOMPARE(desktop->password_prompts.size(), std::size_t{1});
        QCOMPARE(app->status_label().text(), QString::fromUtf8("Completed \u2014 1 file skipped"));
        QCOMPARE(rows_of(app->list()),
                 (std::vector<QString>{QString::fromUtf8("locked.pdf \u2014 skipped: no password given"),
                                       QString::fromUtf8("dbs_mar.pdf \u2014 1 row, DBS consolidated statement")}));
        QCOMPARE(written_files().size(), std::size_t{2});
    }

    void aRunKeepsTheWindowLiveAndCancelWritesNothing() {
        desktop->reading = stalling_reader();
        // The CSV file needs no page reader and completes, while the statement stalls. The run
        // therefore stops at a known point, one file of two done, for as long as the test needs.
        pick({file("a.csv", "Transaction date,Description,Withdrawals (SGD)\n02/03/2024,CARD,1.00\n"),
              statement_pdf()});
        // Counts turns of the event loop during the run. If reading blocked the window's thread,
        // the timer could not fire and the count would stay at 0.
        int timer_fired = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++timer_fired; });
        timer.start(10);
        // Measured before the start because the button's word changes from Process Statements to
        // the shorter Cancel. The width must not follow, or the layout would jump under the
        // pointer.
        const int button_width = app->process_button().width();
        app->process_files();
        QVERIFY(app->running());
        QCOMPARE(shown(app->process_button()), QString("Cancel"));
        // The progress arrives through events, so this keeps trying while the loop turns and fails
        // when its time is up. A plain comparison could come too early.
        QTRY_COMPARE(app->progress_bar().format(), QString::fromUtf8("1 of 2 files \u00B7 1 row"));
        QVERIFY(app->progress_bar().isVisible());
        // A file's outcome shows as soon as it is done.
        QVERIFY(rows_of(app->list())[0].startsWith(QString::fromUtf8("a.csv \u2014 1 row")));
        QVERIFY(timer_fired > 0);
        QCOMPARE(app->process_button().width(), button_width);

        // Input meant for the list and its buttons does nothing meanwhile.
        desktop->picks.push_back({"/a/x.pdf"});
        QTest::mouseClick(static_cast<QPushButton*>(child("btn_add")), Qt::LeftButton);
        QTest::mouseClick(static_cast<QPushButton*>(child("btn_clear")), Qt::LeftButton);
        app->list().item(0)->setSelected(true);
        QTest::keyClick(&app->list(), Qt::Key_Delete);
        QCOMPARE(app->picked_paths().size(), 2);
        QCOMPARE(desktop->picks.size(), std::size_t{1});

        // The same button that starts a run cancels it. The wait is still needed, since cancelling
        // has to bring the run to its end before the status can be read.
        QTest::mouseClick(&app->process_button(), Qt::LeftButton);
        app->wait_for_run();
        QCOMPARE(app->status_label().text(), QString("Cancelled"));
        QCOMPARE(shown(app->process_button()), QString("Process Statements"));
        QVERIFY(desktop->boxes.empty());
        // The first file had been read in full, yet cancelling discards its rows too. The message
        // lists the files found, should there be any.
        QVERIFY2(written_files().empty(), names_written().constData());
        QCOMPARE(rows_of(app->list())[1], QString::fromUtf8("dbs_mar.pdf \u2014 not read"));
        QVERIFY(!app->progress_bar().isVisible());
    }

    // Closes the window twice during one run, with No and then Yes as the answer. After No both
    // the window and the run must go on; after Yes the run is cancelled, the window goes and
    // nothing is written.
    void closingDuringARunAsksWhetherToCancelIt() {
        desktop->reading = stalling_reader();
        pick({statement_pdf()});
        app->process_files();
        desktop->confirmations = {false};
        root->close();
        QCOMPARE(desktop->questions.size(), std::size_t{1});
        QVERIFY(root->isVisible());
        QVERIFY(app->running());

        desktop->confirmations = {true};
        root->close();
        // The window closes when the run has ended, so its visibility is checked after the wait.
        app->wait_for_run();
        QVERIFY(!root->isVisible());
        QCOMPARE(app->status_label().text(), QString("Cancelled"));
        QVERIFY(written_files().empty());
    }

    void theProgressCountsFilesAndRows() {
        const std::string rows = "Transaction date,Description,Withdrawals (SGD)\n"
                                 "02/03/2024,CARD,1.00\n03/03/2024,CARD,2.00\n";
        QStringList files;
        // Three files of two rows each, from which the final 3 of 3 files and 6 rows follow. The
        // bar keeps its last figures after the run.
        for (const char* name : {"a.csv", "b.csv", "c.csv"}) files.append(file(name, rows));
        pick(files);
        process();
        QCOMPARE(app->progress_bar().value(), 3);
        QCOMPARE(app->progress_bar().format(), QString::fromUtf8("3 of 3 files \u00B7 6 rows"));
        QCOMPARE(app->status_label().text(), QString("Completed!"));
    }

    void anOutputFolderThatCannotBeMadeIsTheRunsFailure() {
        // A plain file stands where a folder is needed, and a folder cannot be made beneath a file
        // on any platform. This gives a certain failure without changing permissions.
        const std::string blocker = folder.write("blocker", "a file where the folder would go");
        // Changed after the app was built, and the run still meets it, so the folder is asked for
        // at the time of the run.
        desktop->output = std::filesystem::path(blocker) / "Output";
        pick({file("a.csv", "Transaction date,Description,Withdrawals (SGD)\n02/03/2024,CARD,1.00\n")});
        process();
        QCOMPARE(app->status_label().text(), QString("Error"));
        QCOMPARE(desktop->boxes.size(), std::size_t{1});
        QVERIFY(desktop->boxes[0].text.startsWith("An error occurred: cannot create the folder"));
        // No file is blamed for it.
        QVERIFY(rows_of(app->list())[0].startsWith(QString::fromUtf8("a.csv \u2014 not read")));
        // The fault lies with the output and not with the input, so the row may say that the file
        // was not read but not that it failed.
        QVERIFY(!app->list().item(0)->text().contains("failed"));
    }

    void overlappingRowsAreLeftOutWithTheBoxTickedAndItIsRemembered() {
        auto* box = &app->skip_overlaps_box();
        QCOMPARE(shown(*box), QString("Leave out rows already in an earlier file"));
        QVERIFY(!box->isChecked());
        // Both files have the same three rows. The first keeps its rows and the second, coming
        // later in the list, is the one marked as a duplicate.
        const std::string rows = fixtures::ocbc_export(3);
        pick({file("morning.csv", rows), file("evening.csv", rows)});
        box->setChecked(true);
        process();
        const auto files = written_files();
        QCOMPARE(files.size(), std::size_t{1});
        const std::string written = testing::read_file(files[0]);
        // Without the box there would be seven lines, a header and twice three rows; four shows
        // that one set was left out.
        QCOMPARE(std::count(written.begin(), written.end(), '\n'), 4);  // the header and three rows
        QVERIFY(rows_of(app->list())[1].startsWith(QString::fromUtf8("evening.csv \u2014 duplicate: ")));
        // Two icons with different cache keys are different pictures, so the duplicate can be told
        // from a normal row without reading the text.
        QVERIFY(app->list().item(1)->icon().cacheKey() != app->list().item(0)->icon().cacheKey());

        // A new window starts with the box as it was left.
        app.reset();
        root = std::make_unique<QWidget>();
        app = std::make_unique<StatementConsolidatorApp>(*root, *desktop);
        QVERIFY(app->skip_overlaps_box().isChecked());
    }

    void cardBillsPaidArePairedWithTheBoxTickedAndARowsTooltipNamesItsOtherHalf() {
        auto* box = &app->transfers_box();
        QCOMPARE(shown(*box), QString("Pair transfers"));
        QVERIFY(box->isChecked());
        // In cents: 1,000.00 and a salary of 1,234.56 make 2,234.56, less the bill of 500.00 makes
        // 1,734.56. The card export has 500.00 coming in a day later, so amount, currency and
        // dates fit and both descriptions speak of a payment.
        fixtures::StatementAccount account{"120-345678-9", "SINGAPORE DOLLAR", 100000, {}};
        account.entries = {{"01/03/2024", "SALARY", {}, 0, 123456, 223456},
                           {"02/03/2024", "BILL PAYMENT OCBC CARD", {}, 50000, 0, 173456}};
        const std::string pdf = folder.file("dbs.pdf");
        fixtures::dbs_statement_pdf({account}).save(pdf);
        pick({QString::fromStdString(pdf),
              file("card.csv", "Account details for:,OCBC 365 Credit Card 1111-1111-1111-1111\n"
                               "Transaction history\n"
                               "Main credit card OCBC 365 Credit Card 1111-1111-1111-1111\n"
                               "Transaction date,Description,Withdrawals (SGD),Deposits (SGD)\n"
                               "03/03/2024,PAYMENT RECEIVED,,500.00\n01/03/2024,GRAB RIDES,12.00,\n")});
        process();
        QCOMPARE(app->status_label().text(), QString("Completed!"));
        // The rows come file after file: the salary is 0, the bill 1, the payment received 2 and
        // the ride 3. Rows 1 and 2 are the two halves and name each other; row 0 is the check that
        // an unpaired row says nothing.
        const QAbstractItemModel& rows = *app->rows_table().model();
        QCOMPARE(rows.rowCount(), 4);
        QCOMPARE(rows.data(rows.index(0, 3), Qt::ToolTipRole).toString(), QString());
        const QString out = rows.data(rows.index(1, 3), Qt::ToolTipRole).toString();
        // The card's number appears with its last four digits alone, while the account in the
        // opposite direction is given whole.
        QCOMPARE(out, QString("Card payment to OCBC XXXX-XXXX-XXXX-1111 SGD on 2024/03/03, in card.csv"));
        QVERIFY(rows.data(rows.index(1, 3), Qt::BackgroundRole).isNull());  // no finding
        const QString in = rows.data(rows.index(2, 3), Qt::ToolTipRole).toString();
        QCOMPARE(in, QString("Card payment from DBS 120-345678-9 SGD on 2024/03/02, in dbs.pdf"));
        // The Spending tab draws the bill paid beside the month's bars, in neither of them.
        SpendingChart& chart = app->spending_tab().chart();
        // The chart's tab is not the one on show, so it is given a size here for its parts to be
        // laid out in.
        chart.resize(500, 300);
        QStringList figures;
        for (const SpendingChart::Part& part : chart.parts()) figures.append(part.figure);
        QVERIFY2(figures.contains("Between your accounts, Mar 2024: 500.00 SGD"), qPrintable(figures.join(" | ")));
        QVERIFY2(figures.contains("Deposits, Mar 2024: 1,234.56 SGD"), qPrintable(figures.join(" | ")));
        // The bill is 50000 cents on its own and counts once, not once per half. The deposits stay
        // at 1,234.56, the salary alone, and do not rise to 1,734.56 by the payment into the card.
        QCOMPARE(chart.summary().months.at(0).transfers, 50000LL);

        // Unticked, the rows are plain rows; a new window starts with the box as it was left.
        box->setChecked(false);
        // The box works on the next run and not on rows already shown, so the run is repeated
        // before looking at the same cell.
        process();
        QCOMPARE(app->rows_table().model()->data(app->rows_table().model()->index(1, 3), Qt::ToolTipRole).toString(),
                 QString());
        app.reset();
        root = std::make_unique<QWidget>();
        app = std::make_unique<StatementConsolidatorApp>(*root, *desktop);
        QVERIFY(!app->transfers_box().isChecked());
    }

    void theCategoryColumnComesFromThePersonsRulesAndABadFileStopsTheRun() {
        auto* box = &app->categories_box();
        QCOMPARE(shown(*box), QString("Add a Category column"));
        QVERIFY(!box->isChecked());
        // One description that a starter rule covers and one that none does, so that both a found
        // category and the fallback appear in the file.
        pick({file("a.csv", "Transaction date,Description,Withdrawals (SGD)\n02/03/2024,GRAB RIDES,1.00\n"
                            "03/03/2024,SOMETHING ELSE,2.00\n")});
        box->setChecked(true);
        process();
        QCOMPARE(app->status_label().text(), QString("Completed!"));
        // The rules file was made from the starter set, whose rules name Grab.
        QCOMPARE(QString::fromStdString(testing::read_file(desktop->rules_file())),
                 QString::fromUtf8(starter_rules_text().data(), static_cast<int>(starter_rules_text().size())));
        std::string written = testing::read_file(written_files().at(0));
        QVERIFY(written.find(",Currency,Category") != std::string::npos);
        QVERIFY(written.find(",Transport:Ride hailing") != std::string::npos);
        QVERIFY(written.find(",Uncategorised") != std::string::npos);

        // A rules file the person broke is shown, and nothing is read or written.
        std::filesystem::remove_all(desktop->output);
        { std::ofstream(desktop->rules_file(), std::ios::binary) << "[[rule]]\ncategory = \"Taxi\"\nmin = \"a lot\"\n"; }
        process();
        // One box and no other: the rules are read before the files, so the run stops ahead of any
        // reading. The status goes back to Ready, not to Error, and the output folder removed
        // above is not made again.
        QCOMPARE(desktop->boxes.size(), std::size_t{1});
        QCOMPARE(desktop->boxes[0].title, QString("Rules Not Read"));
        QVERIFY(desktop->boxes[0].text.startsWith("rules.toml, line 3, min: an amount is a number"));
        QCOMPARE(app->status_label().text(), QString("Ready"));
        QVERIFY(!std::filesystem::exists(desktop->output));
        QVERIFY(app->process_button().isEnabled());

        // A new window starts with the box as it was left.
        app.reset();
        root = std::make_unique<QWidget>();
        app = std::make_unique<StatementConsolidatorApp>(*root, *desktop);
        QVERIFY(app->categories_box().isChecked());
    }

    void theSpendingTabDrawsTheRunsMonthsAndNamesEachFigure() {
        auto* tabs = root->findChild<QTabWidget*>("tabs");
        const int tab = tabs->indexOf(root->findChild<QWidget*>("spending_page"));
        QCOMPARE(tabs->tabText(tab), QString("Spen&ding"));
        QVERIFY(!tabs->isTabEnabled(tab));
        // Two months with different content: March has 20.50 and 10.00 going out, April 5.00 going
        // out and 1,000.00 coming in. The second merchant returns in April so that totals over
        // months can be checked.
        pick({file("a.csv", "Transaction date,Description,Withdrawals (SGD),Deposits (SGD)\n"
                            "02/03/2024,GRAB RIDES,10.00,\n03/03/2024,NTUC FAIRPRICE,20.50,\n"
                            "01/04/2024,SALARY,,1000.00\n05/04/2024,NTUC FAIRPRICE,5.00,\n")});
        process();
        QCOMPARE(app->status_label().text(), QString("Completed!"));
        QVERIFY(tabs->isTabEnabled(tab));
        SpendingTab& spending = app->spending_tab();
        const SpendingSummary& summary = spending.chart().summary();
        QCOMPARE(summary.months.size(), std::size_t{2});
        // Food has 25.50 over both months and comes before Transport with 10.00. The withdrawals
        // of a month follow this same order, so March is 2050 and then 1000 cents.
        QCOMPARE(summary.categories, (std::vector<std::string>{"Food", "Transport"}));
        QCOMPARE(summary.months[0].withdrawals, (std::vector<long long>{2050, 1000}));
        QCOMPARE(summary.months[1].deposits, 100000LL);
        // Until the person has rules of their own, the caption says whose they are.
        QVERIFY(spending.summary().text().endsWith(QString::fromUtf8("\u00B7 by the starter rules")));
        // Three withdrawals but two payees, as the two purchases at one merchant are added to
        // 25.50. The salary is money coming in and has no row.
        QCOMPARE(spending.payees().rowCount(), 2);
        QCOMPARE(spending.payees().item(0, 0)->text(), QString("NTUC FAIRPRICE"));
        QCOMPARE(spending.payees().item(0, 1)->text(), QString("25.50"));

        // Pointing at a part of a bar names its figure; elsewhere nothing.
        tabs->setCurrentIndex(tab);
        spending.chart().resize(500, 300);
        QVERIFY(!spending.chart().parts().empty());
        QStringList figures;
        // Goes through the chart as a pointer would, asking at the middle of each part. April has
        // no Transport and March no deposits, so neither has a part, and four figures remain.
        for (const SpendingChart::Part& part : spending.chart().parts())
            figures.append(spending.chart().figure_at(part.rect.center()));
        QCOMPARE(figures, (QStringList{"Food, Mar 2024: 20.50 SGD", "Transport, Mar 2024: 10.00 SGD",
                                       "Food, Apr 2024: 5.00 SGD", "Deposits, Apr 2024: 1,000.00 SGD"}));
        // A point in the corner lies on no bar and must give an empty text instead of the nearest
        // figure.
        QVERIFY(spending.chart().figure_at(QPointF(1, 1)).isEmpty());

        // Another list empties it.
        pick({file("b.csv", "Transaction date,Description,Withdrawals (SGD)\n02/03/2024,CARD,1.00\n")});
        // The figures belong to the run before, so the tab closes as soon as the list changes,
        // without waiting for a new run.
        QVERIFY(!tabs->isTabEnabled(tab));
    }

    // At the window's own 600×450 and enlarged, over two years of nine
    // categories and four accounts: the months' chart first and full width,
    // room for the bars and the lines, no text over another, every payee's
    // figure whole.
    void theSpendingTabIsLaidOutForTheRoomItHas() {
        // The summary is made by hand and shown directly, without a run. It reaches sizes that
        // small statements would not, which is where texts begin to collide.
        SpendingSummary summary;
        summary.currency = "SGD";
        summary.categories = {"Food", "Transport", "Bills", "Shopping", "Transfers", "Health", "Travel", "Cash", "Other"};
        for (int i = 0; i < 24; ++i) {
            // Month 13, counted from 0, becomes 2025 and February: 13 / 12 adds one year and 13 %
            // 12 + 1 gives 2.
            SpendingSummary::Month month{2024 + i / 12, i % 12 + 1, {}, 250000 + i * 1000};
            for (std::size_t c = 0; c < summary.categories.size(); ++c)
                month.withdrawals.push_back(static_cast<long long>(10000 * (c + 1) + i * 37));
            summary.months.push_back(month);
        }
        for (const char* account : {"120-345678-9", "601-123456-001", "XXXX-XXXX-XXXX-9473", "XXXX-XXXX-XXXX-0002"}) {
            SpendingSummary::Balances balances{account, account[0] == 'X', {}};
            // The day is packed into one number, year times 10000 plus month times 100 plus day.
            // For i of 13 that is 20250215, the fifteenth of the month.
            for (int i = 0; i < 24; ++i) balances.days.emplace_back((2024 + i / 12) * 10000 + (i % 12 + 1) * 100 + 15, 100000 * i);
            summary.accounts.push_back(balances);
        }
        for (int i = 0; i < 20; ++i)
            summary.top_payees.push_back({"A MERCHANT WITH A RATHER LONG NAME " + std::to_string(i), 123456789 - i, 12});
        SpendingTab& spending = app->spending_tab();
        spending.show(summary);
        auto* tabs = root->findChild<QTabWidget*>("tabs");
        tabs->setCurrentIndex(tabs->indexOf(root->findChild<QWidget*>("spending_page")));
        for (const QSize size : {QSize(600, 450), QSize(1200, 800)}) {
            root->resize(size);
            // The resize has to pass through the layouts before widths and label positions mean
            // anything. The same is needed after the switch of chart below.
            QCoreApplication::processEvents();
            QCOMPARE(spending.views_tabs().currentWidget(), &spending.chart());
            QVERIFY(spending.chart().width() >= root->width() - 40);
            for (SpendingChart* chart : {&spending.chart(), &spending.balances()}) {
                // The page in front is the one laid out at full size, so each chart is brought
                // forward before it is measured.
                spending.views_tabs().setCurrentWidget(chart);
                QCoreApplication::processEvents();
                QVERIFY2(chart->plot_area().height() >= chart->height() * 0.45,
                         qPrintable(QString("plot %1 of %2").arg(chart->plot_area().height()).arg(chart->height())));
                const auto& labels = chart->labels();
                QVERIFY(!labels.empty());
                // Compares each label with those after it, which covers every pair once. A failure
                // names the two texts that overlap.
                for (std::size_t i = 0; i < labels.size(); ++i)
                    for (std::size_t j = i + 1; j < labels.size(); ++j)
                        QVERIFY2(!labels[i].rect.intersects(labels[j].rect),
                                 qPrintable(labels[i].text + " over " + labels[j].text));
            }
            // Puts the months' chart back in front. The next size begins by requiring it to be the
            // current page and would fail on the balances left by the inner loop.
            spending.views_tabs().setCurrentIndex(0);
            QVERIFY(!spending.chart().parts().empty());
            const SpendingChart::Part& part = spending.chart().parts().front();
            QCOMPARE(spending.chart().figure_at(part.rect.center()), part.figure);
            const QTableWidget& payees = spending.payees();
            const QString figure = payees.item(0, 1)->text();
            // The first payee has the longest figure, 123456789 cents, so when it fits in full the
            // shorter ones do too. The name's column may be cut, the money may not.
            QVERIFY(payees.columnWidth(1) >= payees.fontMetrics().horizontalAdvance(figure));
        }
        root->resize(600, 450);
    }

    void aRuleMadeFromARowGoesFirstInTheRulesAndTheSpendingTabFollowsIt() {
        // One shop appears with two branch numbers and, once, a date in its text. A useful rule
        // has to match both, which is why the proposed pattern must leave the numbers and the date
        // out.
        pick({file("a.csv", "Transaction date,Description,Withdrawals (SGD)\n"
                            "02/03/2024,TOYS R US 0231 22FEB,10.00\n03/03/2024,TOYS R US 0232,20.00\n"
                            "04/03/2024,GRAB RIDES,5.00\n")});
        process();
        QCOMPARE(app->status_label().text(), QString("Completed!"));
        QCOMPARE(app->spending_tab().chart().summary().categories, (std::vector<std::string>{"Uncategorised", "Transport"}));

        int dialogs = 0;
        // Set before the action is triggered, as the dialog is modal and the test cannot reach it
        // from the outside while it is open. The counter kept here proves afterwards that it
        // opened exactly once.
        app->categorise_opened = [&](CategoriseDialog& dialog) {
            ++dialogs;
            // Closed once the checks below are done, or when one fails.
            QTimer::singleShot(0, &dialog, &QDialog::accept);
            // The payee's name, without its numbers and dates.
            QCOMPARE(dialog.pattern().text(), QString("TOYS R US"));
            QVERIFY(dialog.category().findText("Transport:Ride hailing") >= 0);
            dialog.category().setCurrentText("Family:Kids");
            // Counts at once, so that the figure just below belongs to the category just chosen.
            // It is 2, the two rows of the shop; the ride is not matched.
            dialog.count_now();
            QCOMPARE(dialog.count().text(), QString("2 rows of this run get another category"));
        };
        const QAbstractItemModel& shown = *app->rows_table().model();
        int toys = 0;
        while (toys < shown.rowCount() && !shown.index(toys, 3).data().toString().startsWith("TOYS")) ++toys;
        // The action works on the current row, so the loop above looks for the shop's row by its
        // description and makes no assumption about where it stands.
        app->rows_table().setCurrentIndex(shown.index(toys, 3));
        QAction* categorise = app->rows_table().findChild<QAction*>("action_categorise");
        QCOMPARE(categorise->text(), QString::fromUtf8("Categorise Rows Like This\u2026"));
        categorise->trigger();
        QCOMPARE(dialogs, 1);
        const CategoryRules rules = CategoryRules::from_file(desktop->rules_file());
        QCOMPARE(QString::fromStdString(rules.rules().front().category), QString("Family:Kids"));
        QCOMPARE(rules.rules().front().description, std::vector<std::string>{"TOYS R US"});
        // The file did not exist before, so saving the rule also brought the starter set with it.
        // One more rule than the set has, with the new one at the front, shows that nothing was
        // lost.
        QCOMPARE(rules.rules().size(), CategoryRules::from_text(starter_rules_text(), "rules.toml").rules().size() + 1);
        // The Spending tab by the rules as they are now, from the file written.
        QCOMPARE(app->spending_tab().chart().summary().categories, (std::vector<std::string>{"Family", "Transport"}));
        QVERIFY(app->spending_tab().summary().text().endsWith(QString::fromUtf8("\u00B7 by your rules file")));
        // Now 30.00 for the shop under its new category and 5.00 for the ride. The totals are
        // those from before; the category alone has changed, and no new run was made.
        QCOMPARE(app->spending_tab().chart().summary().months.at(0).withdrawals, (std::vector<long long>{3000, 500}));
    }

    void theFormatsChosenUnderAlsoWriteAreWrittenBesideTheFileAndRemembered() {
        QCOMPARE(shown(app->also_write_button()), QString("Also write"));
        QStringList titles;
        // Goes through the menu in its own order, which is the order expected in the titles and
        // later in the button's text. Nothing is ticked at the start.
        for (QAction* action : app->also_write_button().menu()->actions()) {
            titles.append(action->text());
            QVERIFY(!action->isChecked());
        }
        QCOMPARE(titles, (QStringList{"Excel workbook", "OFX", "QIF", "YNAB CSV", "hledger journal", "beancount"}));
        app->also_write_action(OutputFormat::ofx).setChecked(true);
        app->also_write_action(OutputFormat::ynab).setChecked(true);
        // The button says what is ticked.
        QCOMPARE(shown(app->also_write_button()), QString("Also write: OFX, YNAB"));
        app->also_write_action(OutputFormat::qif).setChecked(true);
        app->also_write_action(OutputFormat::xlsx).setChecked(true);
        // With four formats ticked the button names two and counts the rest. Excel comes first
        // although it was ticked last, so the menu's order decides.
        QCOMPARE(shown(app->also_write_button()), QString("Also write: Excel, OFX, 2 more"));
        app->also_write_action(OutputFormat::qif).setChecked(false);
        app->also_write_action(OutputFormat::xlsx).setChecked(false);
        pick({statement_pdf()});
        process();
        QCOMPARE(app->status_label().text(), QString("Completed!"));
        std::vector<std::string> names;
        for (const auto& path : written_files()) names.push_back(path.filename().string());
        // The order found on disk is not certain. Sorted, the full stop comes before the
        // underscore and csv before ofx, so the names stand as main file, OFX, YNAB.
        std::sort(names.begin(), names.end());
        QCOMPARE(names.size(), std::size_t{3});
        // Cuts the four characters of .csv. The other two names must begin with the same stem, so
        // files of one run can be recognised as belonging together.
        const std::string stem = names[0].substr(0, names[0].size() - 4);
        QCOMPARE(names[1], stem + ".ofx");
        QCOMPARE(names[2], stem + "_ynab_120-345678-9.csv");
        QVERIFY(app->result_label().text().endsWith("Also written beside it: OFX and YNAB CSV"));

        // Several YNAB files are counted as such, the workbook named.
        app->also_write_action(OutputFormat::xlsx).setChecked(true);
        app->also_write_action(OutputFormat::qif).setChecked(true);
        // The second file adds another account. As YNAB gets one file per account there are now
        // two of them, and the label counts them instead of naming the format once.
        pick({file("ocbc.csv", fixtures::ocbc_export(2))});
        process();
        QVERIFY2(app->result_label().text().endsWith(
                     "Also written beside it: Excel workbook, OFX, QIF and 2 YNAB files (one per account)"),
                 qPrintable(app->result_label().text()));

        // A new window starts with the same choice.
        app.reset();
        root = std::make_unique<QWidget>();
        app = std::make_unique<StatementConsolidatorApp>(*root, *desktop);
        QVERIFY(app->also_write_action(OutputFormat::ofx).isChecked());
        QVERIFY(app->also_write_action(OutputFormat::ynab).isChecked());
        QVERIFY(!app->also_write_action(OutputFormat::hledger).isChecked());
    }

    void droppedFoldersListTheirFilesInNaturalOrder() {
        const std::filesystem::path dropped = folder.path() / "months";
        std::filesystem::create_directories(dropped);
        // Sorting by plain character codes would give 10_oct, 9_sep, B_2, a_10, a_9. The expected
        // order reads the digits as numbers, so 9 comes before 10, and ignores case, so B follows
        // a.
        for (const char* name : {"10_oct.pdf", "9_sep.pdf", "B_2.csv", "a_10.csv", "a_9.csv"})
            folder.write(std::string("months/") + name, "x");
        app->add_dropped({QString::fromStdString(dropped.string())});
        QCOMPARE(rows_of(app->list()),
                 (std::vector<QString>{"9_sep.pdf", "10_oct.pdf", "a_9.csv", "a_10.csv", "B_2.csv"}));
    }

    void removeAndClearCanBeUndone() {
        pick({"/a/x.pdf", "/b/y.csv", "/c/z.pdf"});
        app->list().item(1)->setSelected(true);
        QTest::keyClick(&app->list(), Qt::Key_Delete);
        // Added between the removal and its undo. The undo must put y.csv back in second place and
        // keep this newer file, so it cannot simply restore the list as it was before.
        pick({"/d/w.csv"});
        QTest::keyClick(root.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(app->picked_paths(), native({"/a/x.pdf", "/b/y.csv", "/c/z.pdf", "/d/w.csv"}));
        app->clear_files();
        QVERIFY(app->picked_paths().isEmpty());
        QAction* undo = root->findChild<QAction*>("act_undo");
        QVERIFY(undo != nullptr && app->list().actions().contains(undo));
        undo->trigger();
        QCOMPARE(app->picked_paths().size(), 4);
        // The step was used up by the undo just before. The list must stay at four files, neither
        // doubling them nor going back to the earlier removal.
        undo->trigger();  // one step only
        QCOMPARE(app->picked_paths().size(), 4);
    }

    void keysAddAndProcess() {
        // The pick has to be waiting before the keys are sent, since the shortcut opens the file
        // dialog at once.
        desktop->picks.push_back({statement_pdf()});
        QTest::keyClick(root.get(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(app->picked_paths().size(), 1);
        QTest::keyClick(root.get(), Qt::Key_Return, Qt::ControlModifier);
        // The shortcut starts the run just as the button does and returns before it ends, hence
        // the wait.
        app->wait_for_run();
        QCOMPARE(app->status_label().text(), QString("Completed!"));
    }

    // Follows the hint and the highlight through a drag that ends without a drop. The highlight is
    // a style sheet on the list, so an empty one is the sign that it is off again; the hint goes
    // once a file is listed.
    void anEmptyListSaysWhereToDropAndADragHighlightsIt() {
        QWidget* hint = child("lbl_drop_hint");
        QVERIFY(hint != nullptr && hint->isVisible());
        QCOMPARE(static_cast<QLabel*>(hint)->text(), QString("Drop statements here"));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file("a.pdf", "x"))});
        QWidget& viewport = *app->list().viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&viewport, &enter);
        QVERIFY(!app->list().styleSheet().isEmpty());
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(&viewport, &leave);
        QVERIFY(app->list().styleSheet().isEmpty());
        app->add_paths({"/a/x.pdf"});
        QVERIFY(!hint->isVisible());
        // Rows without an outcome keep the icon's room, so names line up.
        QVERIFY(!app->list().item(0)->icon().isNull());
    }

    void theWindowsPlaceAndSizeAreRemembered() {
        // A size other than the 600 by 450 of a new window, so that the comparison at the end
        // cannot pass by the default.
        root->resize(700, 520);
        app.reset();
        // The app went first, while the window still had its size to be stored. Then the old
        // window is replaced, and the new one gets its size from the desktop's settings.
        root = std::make_unique<QWidget>();
        app = std::make_unique<StatementConsolidatorApp>(*root, *desktop);
        QCOMPARE(root->size(), QSize(700, 520));
    }

    void afterARunTheRowsAreShownAndCanBeFiltered() {
        // Made to carry one finding. The balance falls from 2,234.56 to 2,223.56, so 11.00 went
        // out where 10.00 is printed. The rows give 11.00 as the withdrawal, and the tooltip says
        // that the printed amount is not that.
        fixtures::StatementAccount account{"120-345678-9", "SINGAPORE DOLLAR", 100000, {}};
        // The second row's balance says 11.00 went out; it prints 10.00.
        account.entries = {{"01/03/2024", "SALARY", {}, 0, 123456, 223456},
                           {"02/03/2024", "GIRO", {}, 1000, 0, 222356}};
        const std::string pdf = folder.file("dbs_flagged.pdf");
        fixtures::dbs_statement_pdf({account}).save(pdf);
        pick({QString::fromStdString(pdf), file("ocbc.csv", fixtures::ocbc_export(3))});
        auto* tabs = static_cast<QTabWidget*>(child("tabs"));
        QVERIFY(!tabs->isTabEnabled(1));
        process();
        QCOMPARE(app->status_label().text(), QString("Completed!"));
        QCOMPARE(tabs->currentIndex(), 1);
        QCOMPARE(QString(tabs->tabText(1)).remove('&'), QString("Rows"));
        const QAbstractItemModel& rows = *app->rows_table().model();
        // Two rows from the statement and three from the export. The filter's counts below are
        // stated against this 5.
        QCOMPARE(rows.rowCount(), 5);
        QCOMPARE(rows.columnCount(), 8);
        QCOMPARE(rows.headerData(4, Qt::Horizontal).toString(), QString("Withdrawal Amount"));
        QCOMPARE(rows.data(rows.index(0, 5)).toString(), QString("1,234.56"));
        QCOMPARE(rows.data(rows.index(0, 6)).toString(), QString("2,234.56"));
        QCOMPARE(rows.data(rows.index(0, 4)).toString(), QString("0.00"));
        QVERIFY(rows.data(rows.index(0, 6), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
        QVERIFY(rows.data(rows.index(0, 3), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
        QCOMPARE(rows.data(rows.index(0, 3), Qt::ToolTipRole).toString(), QString());
        QVERIFY(rows.data(rows.index(1, 3), Qt::ToolTipRole).toString().contains("is not the 11.00"));
        QCOMPARE(app->rows_summary().text(),
                 QString::fromUtf8("2 files \u00B7 5 rows written \u00B7 0 rows left out as duplicates "
                                   "\u00B7 1 finding"));

        auto* matches = root->findChild<QLabel*>("lbl_matches");
        QVERIFY(matches != nullptr);
        QCOMPARE(matches->text(), QString());
        // Typed in another case than the file's name, and matched all the same.
        app->rows_filter().setText("dbs_FLAGGED");
        // The filter takes effect a little after the typing, so the count is tried repeatedly and
        // the label, which changes with it, is read afterwards.
        QTRY_COMPARE(rows.rowCount(), 2);
        QCOMPARE(matches->text(), QString("2 of 5 rows match"));
        // Written without the comma although the table shows 2,223.56, so the search works on the
        // amount as the file has it.
        app->rows_filter().setText("2223.56");
        QTRY_COMPARE(rows.rowCount(), 1);
        QCOMPARE(matches->text(), QString("1 of 5 rows matches"));
        QVERIFY(rows.data(rows.index(0, 3)).toString().startsWith("GIRO"));
        // The row is now the first one shown but keeps the number 2, so it can still be found in
        // the file.
        QCOMPARE(rows.headerData(0, Qt::Vertical).toString(), QString("2"));  // its place in the file
        app->rows_filter().clear();
        QTRY_COMPARE(rows.rowCount(), 5);

        // A column's title sorts by it, amounts as numbers; a second click the
        // other way round; a third puts back the file's order.
        QHeaderView& titles = *app->rows_table().horizontalHeader();
        // Reads the numbers beside the rows, their places in the file, and not an amount. As no
        // two are the same, they tell one order from another even where two rows have equal
        // balances.
        const auto balances = [&rows] {
            std::vector<QString> shown;
            for (int row = 0; row < rows.rowCount(); ++row) shown.push_back(rows.headerData(row, Qt::Vertical).toString());
            return shown;
        };
        const std::vector<QString> file_order = balances();
        // Clicks just inside the title of column 6. The position is asked of the header, as it
        // depends on the widths and on how far the table is scrolled.
        QTest::mouseClick(titles.viewport(), Qt::LeftButton, {}, QPoint(titles.sectionViewportPosition(6) + 5, 5));
        std::vector<long long> sorted;
        // Takes the commas out and compares in cents. As text, 1,000.00 would come before 2.00,
        // and a sort by text would go unnoticed. An amount that cannot be read throws here.
        for (int row = 0; row < rows.rowCount(); ++row)
            sorted.push_back(read_cents(rows.data(rows.index(row, 6)).toString().remove(',').toStdString()).value());
        QVERIFY(std::is_sorted(sorted.begin(), sorted.end()));
        QVERIFY(balances() != file_order);
        QTest::mouseClick(titles.viewport(), Qt::LeftButton, {}, QPoint(titles.sectionViewportPosition(6) + 5, 5));
        // After the second click the largest balance must be on top. The list of the first sort
        // still holds it at its end.
        QCOMPARE(read_cents(rows.data(rows.index(0, 6)).toString().remove(',').toStdString()).value(), sorted.back());
        QTest::mouseClick(titles.viewport(), Qt::LeftButton, {}, QPoint(titles.sectionViewportPosition(6) + 5, 5));
        QCOMPARE(balances(), file_order);

        // Ctrl+C copies the selected rows under the titles, tab-separated.
        app->rows_table().selectRow(1);
        app->rows_table().setFocus();
        QTest::keyClick(&app->rows_table(), Qt::Key_C, Qt::ControlModifier);
        // The first line holds the titles and the second the selected row. Amounts are copied as
        // the file has them, 11.0 and 2223.56, not in the table's form with two decimals and
        // commas.
        const QStringList copied = QApplication::clipboard()->text().split('\n');
        QCOMPARE(copied[0], QString("Source File Name\tAccount Number\tTransaction Date\tDescription\t"
                                    "Withdrawal Amount\tDeposit Amount\tBalance\tCurrency"));
        QCOMPARE(copied[1], QString("dbs_flagged.pdf\t120-345678-9\t2024/03/02\tGIRO 10.00\t11.0\t0.0\t2223.56\tSGD"));

        // A new run starts without the last run's rows.
        pick({file("broken.pdf", "not a pdf")});
        process();
        QCOMPARE(rows.rowCount(), 0);
        QVERIFY(!tabs->isTabEnabled(1));
    }

    // The person may move or delete the file while its rows are shown; on
    // Windows, an open file would refuse both.
    void theFileWhoseRowsAreShownCanBeRenamedAndRemoved() {
        pick({file("ocbc.csv", fixtures::ocbc_export(3))});
        process();
        QCOMPARE(app->status_label().text(), QString("Completed!"));
        const QAbstractItemModel& rows = *app->rows_table().model();
        QCOMPARE(rows.rowCount(), 3);
        const QString first = rows.data(rows.index(0, 3)).toString();
        QVERIFY(!first.isEmpty());
        // Makes the model fetch a second row, so that the first is no longer the latest one read
        // when it is asked for again at the end.
        rows.data(rows.index(2, 3));  // another row in the model's cache

        const std::vector<std::filesystem::path> written = written_files();
        QCOMPARE(written.size(), std::size_t{1});
        const std::filesystem::path moved = written[0].parent_path() / "moved.csv";
        // With an error code the two calls below report a refusal instead of throwing, and the
        // system's own words go into the failure's message.
        std::error_code failure;
        std::filesystem::rename(written[0], moved, failure);
        QVERIFY2(!failure, failure.message().c_str());
        std::filesystem::remove(moved, failure);
        QVERIFY2(!failure, failure.message().c_str());
        QVERIFY(written_files().empty());
        // The file no longer exists, so the text can come from nowhere but what the model already
        // holds.
        QCOMPARE(rows.data(rows.index(0, 3)).toString(), first);
    }
};

}  // namespace quillmere

int main(int argc, char** argv) {
    // Qt reads this when the application object is built, so it has to be set before the next
    // line. The tests then need no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    quillmere::StatementConsolidatorAppTest test;
    // Runs the test slots in the order they are declared and gives 0 when none failed, which
    // becomes the exit code that a test runner looks at.
    return QTest::qExec(&test, argc, argv);
}

#include "app_test.moc"
