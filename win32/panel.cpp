/*
 * Shows the resident mode's small topmost popup near the caret of the program in front, with a
 * translation and two buttons or with a message alone, and never takes activation from that
 * program. create builds the window, its static text and both buttons once, and must come first.
 * showTranslation and showMessage lay out and place the panel through show, which also registers
 * Escape as a hot key (and the two Alt hot keys when buttons show) and installs a low-level mouse
 * hook. close removes the hook and hot keys and hides the panel. Clicks and hot keys reach the
 * owner as WM_COMMAND carrying the copy or replace identifier.
 */
#include "panel.h"

#include "design.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <string_view>

namespace panel {
namespace {

namespace design = lanyue::design;

constexpr wchar_t panelClass[] = L"lanyue.panel";
// Its keys while it is open, as hot keys of its own: the keyboard focus stays
// in the program in front.
enum Key { escape = 10, copyKey, replaceKey };
// Scaled by px in show from 96 dpi to the system's: at 144 dpi, padding 8 becomes 12 and
// buttonHeight 32 becomes 48.
constexpr int padding = 8, gap = 8, buttonHeight = 32; // pixels at 96 dpi, as the extension's panel

// The one panel's state, shared by the window procedure, the mouse hook and the public functions.
struct State
{
    // Receives WM_COMMAND from both buttons and both Alt hot keys.
    HWND owner = nullptr;
    HWND window = nullptr, text = nullptr, copyButton = nullptr, replaceButton = nullptr;
    // Created on the first show at the system dpi of that moment, then kept for later shows.
    HFONT font = nullptr;
    // Set only while the panel is open; close resets it to null.
    HHOOK mouse = nullptr;
    std::wstring translation;
} panel;

// A UTF-8 text never needs more UTF-16 units than it has bytes, so utf8.size() is room enough; a
// failed conversion returns 0 and leaves the text empty.
std::wstring wide(std::string_view utf8)
{
    std::wstring text(utf8.size(), L'\0');
    text.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), int(text.size())));
    return text;
}

// A button's caption with its key, as the window's tooltips show it.
std::wstring withKey(std::string_view caption, char key)
{
    std::string hint(design::accessKeyHint);
    // The five characters of "{key}" are replaced by the one key character.
    hint.replace(hint.find("{key}"), 5, 1, key);
    return wide(caption) + wide(hint);
}

// A button pressed without taking the focus: a push button takes it on the
// click, which would activate the panel and take it from the program in front.
LRESULT CALLBACK pressWithoutFocus(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT area;
    GetClientRect(button, &area);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // The capture lets the release be seen even outside the button; returning 0 without
        // DefSubclassProc is what keeps the button from taking the focus.
        SetCapture(button);
        SendMessageW(button, BM_SETSTATE, TRUE, 0);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == button)
            SendMessageW(button, BM_SETSTATE, PtInRect(&area, at), 0);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == button) {
            ReleaseCapture();
            SendMessageW(button, BM_SETSTATE, FALSE, 0);
            if (PtInRect(&area, at))
                PostMessageW(panel.owner, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED), LPARAM(button));
        }
        return 0;
    }
    return DefSubclassProc(button, message, wParam, lParam);
}

// A click anywhere but on the panel closes it.
LRESULT CALLBACK mouseAnywhere(int code, WPARAM message, LPARAM lParam)
{
    // Only presses count. The point is in screen coordinates, as GetWindowRect is, so a press on
    // the panel or its border keeps it open.
    if (code == HC_ACTION && (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN)) {
        RECT area;
        GetWindowRect(panel.window, &area);
        if (!PtInRect(&area, reinterpret_cast<const MSLLHOOKSTRUCT *>(lParam)->pt))
            PostMessageW(panel.window, WM_CLOSE, 0, 0);
    }
    // Every click is passed on, so it still reaches the window it was aimed at.
    return CallNextHookEx(nullptr, code, message, lParam);
}

LRESULT CALLBACK panelWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // A click leaves the panel inactive, so the program in front keeps its focus and selection.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_CTLCOLORSTATIC: return LRESULT(GetStockObject(WHITE_BRUSH));
    case WM_HOTKEY:
        // Escape always closes. The two Alt keys act only while the buttons show, that is, while a
        // translation is shown.
        if (wParam == escape)
            close();
        else if (IsWindowVisible(panel.copyButton))
            PostMessageW(panel.owner, WM_COMMAND, wParam == copyKey ? copy : replace, 1);
        return 0;
    case WM_CLOSE: close(); return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Where the panel goes: below the text caret of the program in front, or
// below the pointer where that shows none; above, where there is no room
// below; inside the screen the point is on.
POINT placeFor(SIZE size)
{
    RECT line{};
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    HWND front = GetForegroundWindow();
    // The caret is read from the front window's GUI thread; rcCaret is in hwndCaret's client
    // coordinates, which the next lines map to the screen.
    if (front && GetGUIThreadInfo(GetWindowThreadProcessId(front, nullptr), &thread) && thread.hwndCaret) {
        line = thread.rcCaret;
        MapWindowPoints(thread.hwndCaret, nullptr, reinterpret_cast<POINT *>(&line), 2);
    } else {
        POINT pointer;
        GetCursorPos(&pointer);
        // Without a caret, a short line from the pointer down half a cursor height stands in for a
        // text line.
        line = {pointer.x, pointer.y, pointer.x, pointer.y + GetSystemMetrics(SM_CYCURSOR) / 2};
    }
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromRect(&line, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT &screen = monitor.rcWork;
    const int below = line.bottom + 6;
    // Example: line.bottom 700, a panel 120 high and a work area ending at 800 give below 706; 826
    // exceeds 800, so the panel goes above, at line.top - 126, but no higher than screen.top.
    const int top = below + size.cy <= screen.bottom ? below : std::max(LONG(screen.top), line.top - 6 - size.cy);
    // The left edge is clamped so the right edge stays on screen; the max starts a panel wider
    // than the work area at its left edge.
    const int left = std::clamp(LONG(line.left), screen.left, std::max(screen.left, screen.right - size.cx));
    return {left, top};
}

void show(const std::wstring &text, bool withButtons)
{
    // The system dpi, not the monitor's; px scales 96-dpi pixels by it.
    const UINT dpi = GetDpiForSystem();
    auto px = [dpi](int pixels) { return MulDiv(pixels, int(dpi), 96); };
    const int em = px(design::panelFontPixels);
    if (!panel.font) {
        panel.font = CreateFontW(-em, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, design::fontCharset, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                 wide(design::fontFace).c_str());
        for (HWND control : {panel.text, panel.copyButton, panel.replaceButton})
            SendMessageW(control, WM_SETFONT, WPARAM(panel.font), FALSE);
    }
    // The text's size, wrapped at the widest the panel may be.
    HDC screen = GetDC(panel.text);
    HGDIOBJ before = SelectObject(screen, panel.font);
    // DT_CALCRECT wraps at this width and sets extent.right and extent.bottom to the wrapped
    // text's size.
    RECT extent{0, 0, design::panelMaxWidthEm * em, 0};
    DrawTextW(screen, text.c_str(), int(text.size()), &extent,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    SIZE buttons[2]{};
    int buttonsWidth = 0;
    for (int i = 0; HWND button : {panel.copyButton, panel.replaceButton}) {
        wchar_t caption[64];
        GetWindowTextW(button, caption, int(std::size(caption)));
        GetTextExtentPoint32W(screen, caption, int(wcslen(caption)), &buttons[i]);
        // Each button is its caption's width plus 24 pixels of margin.
        buttons[i].cx += px(24);
        buttonsWidth += buttons[i++].cx;
    }
    // Both buttons plus the one gap between them.
    buttonsWidth += px(gap);
    SelectObject(screen, before);
    ReleaseDC(panel.text, screen);

    // The width is kept between the minimum and maximum in ems, and widened to the row of buttons
    // when they show.
    const int textWidth =
        std::max(std::clamp(int(extent.right), design::panelMinWidthEm * em, design::panelMaxWidthEm * em),
                 withButtons ? buttonsWidth : 0);
    // Taller text is cut off at the maximum height by the static control's rectangle.
    const int textHeight = std::min(int(extent.bottom), design::panelMaxTextHeightEm * em);
    const int width = textWidth + 2 * px(padding);
    int height = textHeight + 2 * px(padding);
    MoveWindow(panel.text, px(padding), px(padding), textWidth, textHeight, FALSE);
    SetWindowTextW(panel.text, text.c_str());
    if (withButtons) {
        // The buttons start one padding below the text, and the panel gains their height plus a
        // bottom padding.
        const int top = height;
        int left = px(padding);
        for (int i = 0; HWND button : {panel.copyButton, panel.replaceButton}) {
            MoveWindow(button, left, top, buttons[i].cx, px(buttonHeight), FALSE);
            left += buttons[i++].cx + px(gap);
        }
        height += px(buttonHeight) + px(padding);
    }
    for (HWND button : {panel.copyButton, panel.replaceButton})
        ShowWindow(button, withButtons ? SW_SHOWNA : SW_HIDE);

    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, GetWindowLongW(panel.window, GWL_STYLE), FALSE,
                       GetWindowLongW(panel.window, GWL_EXSTYLE));
    const SIZE size{frame.right - frame.left, frame.bottom - frame.top};
    const POINT at = placeFor(size);
    // SWP_NOACTIVATE here and SW_SHOWNOACTIVATE below keep the keyboard focus in the program in
    // front.
    SetWindowPos(panel.window, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE);
    ShowWindow(panel.window, SW_SHOWNOACTIVATE);
    InvalidateRect(panel.window, nullptr, TRUE);
    UpdateWindow(panel.window);

    // Hot keys take these keys from every program while registered; close unregisters them.
    RegisterHotKey(panel.window, escape, MOD_NOREPEAT, VK_ESCAPE);
    if (withButtons) {
        // The same Alt key as the main window's copy button.
        RegisterHotKey(panel.window, copyKey, MOD_ALT | MOD_NOREPEAT,
                       design::controls[std::size_t(design::Id::cmdCopy)].accessKey);
        RegisterHotKey(panel.window, replaceKey, MOD_ALT | MOD_NOREPEAT, design::replaceKey);
    }
    // The hook is installed once per opening and removed by close.
    if (!panel.mouse)
        panel.mouse = SetWindowsHookExW(WH_MOUSE_LL, mouseAnywhere, GetModuleHandleW(nullptr), 0);
}

} // namespace

// Must run before any show. It is false when the class cannot be registered or any of the four
// windows cannot be created.
bool create(HINSTANCE instance, HWND owner)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = panelWindow;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = panelClass;
    if (!RegisterClassExW(&windowClass))
        return false;
    panel.owner = owner;
    // Never activated, above every window, without a task bar entry.
    panel.window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, panelClass,
                                   wide(design::residentName).c_str(), WS_POPUP | WS_BORDER, 0, 0, 0, 0, nullptr,
                                   nullptr, instance, nullptr);
    // SS_EDITCONTROL and SS_NOPREFIX wrap and draw the text as DrawTextW measured it in show.
    panel.text = CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, 0,
                                 0, 0, 0, panel.window, nullptr, instance, nullptr);
    const auto &copyRow = design::controls[std::size_t(design::Id::cmdCopy)];
    // Hidden until a translation is shown; its caption carries the main window's copy caption and
    // Alt key.
    panel.copyButton =
        CreateWindowExW(0, WC_BUTTONW, withKey(copyRow.caption, copyRow.accessKey).c_str(), WS_CHILD | BS_PUSHBUTTON, 0,
                        0, 0, 0, panel.window, HMENU(INT_PTR(copy)), instance, nullptr);
    panel.replaceButton =
        CreateWindowExW(0, WC_BUTTONW, withKey(design::replaceCaption, design::replaceKey).c_str(),
                        WS_CHILD | BS_PUSHBUTTON, 0, 0, 0, 0, panel.window, HMENU(INT_PTR(replace)), instance, nullptr);
    // Both buttons are subclassed so a click never activates the panel.
    for (HWND button : {panel.copyButton, panel.replaceButton})
        SetWindowSubclass(button, pressWithoutFocus, 0, 0);
    return panel.window && panel.text && panel.copyButton && panel.replaceButton;
}

void showTranslation(const std::wstring &translation)
{
    // Stored before showing, so translation() returns it when the owner acts on copy or replace.
    panel.translation = translation;
    show(translation, true);
}

void showMessage(const std::wstring &message)
{
    // A message offers nothing to copy or replace.
    panel.translation.clear();
    show(message, false);
}

const std::wstring &translation()
{
    return panel.translation;
}

void close()
{
    if (panel.mouse)
        UnhookWindowsHookEx(panel.mouse);
    panel.mouse = nullptr;
    // All three keys are unregistered, whichever of them show registered.
    for (int key : {escape, copyKey, replaceKey})
        UnregisterHotKey(panel.window, key);
    ShowWindow(panel.window, SW_HIDE);
    panel.translation.clear();
}

} // namespace panel
