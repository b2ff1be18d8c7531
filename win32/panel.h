#pragma once

// The resident mode's selection panel: a translation, or a message where a key
// cannot translate, beside the text caret of the program in front, with the
// buttons 复制 and 替换. It never takes the focus from that program, which
// keeps its caret and its selection; it closes on Esc or on a click elsewhere.

// First: the other Windows headers need its definitions.
#include <windows.h>

#include <string>

namespace panel {

// What the owner receives as WM_COMMAND, from a button or from its key while
// the panel is open (then with lParam 1).
enum Command { copy = 1, replace = 2 };

// Registers the panel's window class; the owner receives its commands.
bool create(HINSTANCE instance, HWND owner);

// Opens the panel on a translation (with its buttons) or on a message
// (without), at the text caret of the program in front, or at the pointer
// where it shows no caret. The panel holds the text until it closes.
void showTranslation(const std::wstring &translation);
void showMessage(const std::wstring &message);
const std::wstring &translation();

void close();

} // namespace panel
