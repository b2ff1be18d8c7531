// Starts a program on the X display and prints, on one line, the milliseconds
// from its start to the mapping of its first window and to the first drawing
// into a window after that, and the most memory it held in KiB. The program is
// stopped once it has had time to finish painting.
//   window_start PROGRAM [ARGUMENT...]
// Listening for the server's events, rather than polling for the window,
// keeps the measurement from taking the processor it measures.

#include "root_damage.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_start PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "window_start: cannot open the display\n");
        return 1;
    }
    const uint8_t damageNotify = watchRoot(connection);
    // A round trip, so that the server is watching before the program starts.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        _exit(127);
    }

    double mapped = -1, painted = -1;
    pollfd display{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (painted < 0 && poll(&display, 1, 20'000) > 0) {
        while (std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event{xcb_poll_for_event(connection),
                                                                                &std::free}) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY && mapped < 0)
                mapped = millisecondsSince(start);
            else if (type == damageNotify && mapped >= 0 && painted < 0)
                painted = millisecondsSince(start);
        }
    }

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(child, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    xcb_disconnect(connection);
    if (painted < 0) {
        std::fprintf(stderr, "window_start: %s showed no window\n", argv[1]);
        return 1;
    }
    std::printf("%.1f %.1f %ld\n", mapped, painted, usage.ru_maxrss);
    return 0;
}
