// Presses the resident window's global key RUNS times and prints, one line a
// run, the milliseconds from the key press to the mapping of the panel and to
// the first drawing after that; Esc closes the panel between runs. The
// resident window (lanyue --resident) must be running on the display.
//   panel_latency LETTER RUNS
// Listening for the server's events, rather than polling for the panel,
// keeps the measurement from taking the processor it measures.

#include "root_damage.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using Event = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

xcb_keycode_t keycodeOf(xcb_connection_t *connection, xcb_keysym_t keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping{
        xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(count)), nullptr),
        &std::free};
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    for (int key = 0; key < count; ++key)
        if (keysyms[key * mapping->keysyms_per_keycode] == keysym)
            return xcb_keycode_t(setup->min_keycode + key);
    return 0;
}

void press(xcb_connection_t *connection, std::initializer_list<xcb_keycode_t> keys)
{
    for (xcb_keycode_t key : keys)
        xcb_test_fake_input(connection, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
        xcb_test_fake_input(connection, XCB_KEY_RELEASE, *key, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(connection);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: panel_latency LETTER RUNS\n");
        return 2;
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "panel_latency: cannot open the display\n");
        return 1;
    }
    const uint8_t damageNotify = watchRoot(connection);
    const xcb_keycode_t control = keycodeOf(connection, 0xffe3), alt = keycodeOf(connection, 0xffe9),
                        escape = keycodeOf(connection, 0xff1b),
                        letter = keycodeOf(connection, xcb_keysym_t(argv[1][0]));
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    pollfd display{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (int run = 0, runs = std::stoi(argv[2]); run < runs; ++run) {
        const Clock::time_point start = Clock::now();
        press(connection, {control, alt, letter});
        double mapped = -1, painted = -1;
        while (painted < 0 && poll(&display, 1, 10'000) > 0)
            while (Event event{xcb_poll_for_event(connection), &std::free}) {
                const uint8_t type = event->response_type & 0x7f;
                if (type == XCB_MAP_NOTIFY && mapped < 0)
                    mapped = millisecondsSince(start);
                else if (type == damageNotify && mapped >= 0 && painted < 0)
                    painted = millisecondsSince(start);
            }
        if (painted < 0) {
            std::fprintf(stderr, "panel_latency: no panel showed\n");
            return 1;
        }
        std::printf("%.1f %.1f\n", mapped, painted);
        std::fflush(stdout);
        // Esc closes the panel; the next run starts once it is gone.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        press(connection, {escape});
        bool unmapped = false;
        while (!unmapped && poll(&display, 1, 5'000) > 0)
            while (Event event{xcb_poll_for_event(connection), &std::free})
                unmapped = unmapped || (event->response_type & 0x7f) == XCB_UNMAP_NOTIFY;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    xcb_disconnect(connection);
    return 0;
}
