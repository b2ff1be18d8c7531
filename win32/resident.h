#pragma once

// The resident mode (the program started with --resident): an icon in the
// notification area with the menu 显示窗口, 开机启动 and 退出, and the design's
// global keys, which translate the selection of the program in front into a
// panel beside it. The window stays hidden until the menu shows it; closing it
// hides it again, and only 退出 ends the program.

// First: the other Windows headers need its definitions.
#include <windows.h>

// Starts the resident mode for the window; false where it cannot, or where
// the program already runs resident (that one then shows its window).
bool startResident(HINSTANCE instance, HWND window);
