#pragma once

// The clipboard as the program uses it: its own copies, and, in the resident
// mode, the selection of the program in front, read and replaced through the
// clipboard while the user's own clipboard is kept and put back.

// First: the other Windows headers need its definitions.
#include <windows.h>

#include <string>

namespace clipboard {

// Clears the clipboard, then puts the text on it as Unicode text; false when
// another program holds the clipboard open for longer than half a second.
bool putText(HWND owner, const std::wstring &text);

// What reading the selection of the program in front found.
enum class Found {
    text,     // the selection's text
    nothing,  // the program copied nothing: no selection
    notText,  // the program copied something other than a text (an image, files)
    noAnswer, // the program did not answer Ctrl+C
    held,     // another program held the clipboard open
};
struct Selection
{
    Found found;
    std::wstring text;
};

// Sends Ctrl+C to the program in front (target) once the user's own keys are
// up, and reads what it puts on the clipboard within half a second; the
// clipboard holds what it held before, in all its formats, afterwards.
Selection copySelection(HWND owner, HWND target);

// Pastes the text over the selection of the program in front: the text on the
// clipboard, Ctrl+V, and the user's clipboard back once the program has read
// it. afterAlt: the user asked with a key of Alt and a letter, which may put
// the program in its menu. False when another program held the clipboard open.
bool paste(HWND owner, const std::wstring &text, bool afterAlt);

// The owner's answer to WM_RENDERFORMAT: the text that paste offers.
void render(UINT format);

} // namespace clipboard
