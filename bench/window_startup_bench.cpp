// Times quillmere from process start until its window is mapped on the X
// display ($DISPLAY, e.g. Xvfb), over several runs, and prints the median.
//   window_startup_bench PROGRAM [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_startup_bench PROGRAM [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 15;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the X display; start Xvfb and set DISPLAY\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);

    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            execl(argv[1], argv[1], static_cast<char*>(nullptr));
            _exit(127);
        }
        for (;;) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify) break;
        }
        const auto shown = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(shown - start).count());
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        XSync(display, True);  // drop the events of the closed window
        std::printf("run %2d: %6.1f ms\n", run + 1, times.back());
    }
    std::sort(times.begin(), times.end());
    std::printf("window shown after %.1f ms (median of %d runs)\n", times[times.size() / 2], runs);
    XCloseDisplay(display);
    return 0;
}
