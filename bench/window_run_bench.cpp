// The window's run against quillmere-cli's on the same 200 statements (both
// reading PDFs with the page reader program), and how long the "Rows" tab
// takes to show a consolidated file of 1,000,000 rows. Off screen.
//   window_run_bench QUILLMERE_CLI PAGE_READER [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QTableView>
#include <QWidget>

#include "app/rows_model.h"
#include "app/statement_consolidator_app.h"
#include "dbs_statement_builder.h"
#include "outputs/consolidated_file.h"
#include "parsers/transaction_row.h"
#include "scripted_desktop.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<std::string> statements(const fs::path& folder) {
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i) {
        const fs::path path = folder / ("statement_" + std::to_string(i) + ".pdf");
        if (!fs::exists(path)) {
            quillmere::fixtures::dbs_statement_pdf(
                quillmere::fixtures::synthetic_accounts(60, {"SINGAPORE DOLLAR"}, static_cast<unsigned>(i + 1)))
                .save(path.string());
        }
        paths.push_back(path.string());
    }
    return paths;
}

double window_run(const std::vector<std::string>& files, const fs::path& reader, const fs::path& output) {
    QWidget root;
    quillmere::testing::ScriptedDesktop desktop;
    desktop.output = output;
    desktop.reading.worker_program = reader;
    quillmere::StatementConsolidatorApp app(root, desktop);
    QStringList paths;
    for (const std::string& file : files) paths.append(QString::fromStdString(file));
    app.add_paths(paths);
    const auto start = Clock::now();
    app.process_files();
    app.wait_for_run();
    const double seconds = seconds_since(start);
    if (app.status_label().text() != "Completed!") {
        std::fprintf(stderr, "the window's run ended with %s\n", app.status_label().text().toUtf8().constData());
        std::exit(1);
    }
    return seconds;
}

double cli_run(const std::vector<std::string>& files, const std::string& cli, const fs::path& output) {
    std::string command = "'" + cli + "' --quiet --output-dir '" + output.string() + "'";
    for (const std::string& file : files) command += " '" + file + "'";
    const auto start = Clock::now();
    if (std::system((command + " >/dev/null").c_str()) != 0) {
        std::fprintf(stderr, "quillmere-cli failed\n");
        std::exit(1);
    }
    return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_run_bench QUILLMERE_CLI PAGE_READER [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qt_argc = 1;
    QApplication application(qt_argc, argv);
    const fs::path folder = fs::temp_directory_path() / "quillmere-window-bench";
    fs::create_directories(folder);
    const std::vector<std::string> files = statements(folder);

    // Paired runs, the order swapped each time, so that neither gains from
    // a warmer cache.
    std::vector<double> window_times, cli_times, ratios;
    for (int run = 0; run < runs; ++run) {
        const fs::path output = folder / ("out" + std::to_string(run));
        double window = 0;
        double cli = 0;
        if (run % 2 == 0) {
            window = window_run(files, argv[2], output / "window");
            cli = cli_run(files, argv[1], output / "cli");
        } else {
            cli = cli_run(files, argv[1], output / "cli");
            window = window_run(files, argv[2], output / "window");
        }
        fs::remove_all(output);
        window_times.push_back(window);
        cli_times.push_back(cli);
        ratios.push_back(window / cli);
        std::printf("run %d: window %.2f s, quillmere-cli %.2f s\n", run + 1, window, cli);
    }
    std::printf("200 statements: window %.2f s, quillmere-cli %.2f s, median ratio %.2f (target <= 1.1)\n",
                median(window_times), median(cli_times), median(ratios));

    // A consolidated file of a million rows, and the rows tab showing it.
    const fs::path big = folder / "consolidated_1m.csv";
    if (!fs::exists(big)) {
        std::vector<quillmere::TransactionRow> rows;
        rows.reserve(1'000'000);
        for (int i = 0; i < 1'000'000; ++i) {
            rows.push_back({"statement.pdf", "548-478529-8", "2024/01/01", "FAST PAYMENT to PAYEE " + std::to_string(i),
                            12.5, std::nullopt, 100000.0 - i, "SGD"});
        }
        const std::string bytes = quillmere::consolidated_csv(rows, "\n");
        std::FILE* out = std::fopen(big.string().c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    std::vector<double> shows;
    for (int run = 0; run < runs; ++run) {
        quillmere::ConsolidatedRowsModel model;
        QTableView view;
        view.setModel(&model);
        view.resize(800, 500);
        view.show();
        const auto start = Clock::now();
        model.open(big, {});
        view.resizeColumnsToContents();
        view.repaint();
        QCoreApplication::processEvents();
        shows.push_back(seconds_since(start));
    }
    std::printf("rows tab: 1,000,000 rows (%.0f MB) shown in %.0f ms (median of %d)\n",
                static_cast<double>(fs::file_size(big)) / 1e6, median(shows) * 1000, runs);
    return 0;
}
