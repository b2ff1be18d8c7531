// The baseline for the resident mode's key: a program that shows a small
// window that takes no focus when Ctrl+Alt+M is pressed, and hides it on the
// next press, with nothing between; Wine's own cost of a global key and a window.

#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    WNDCLASSW panelClass{};
    panelClass.lpfnWndProc = DefWindowProcW;
    panelClass.hInstance = instance;
    panelClass.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    panelClass.lpszClassName = L"minimal.panel";
    RegisterClassW(&panelClass);
    HWND panel =
        CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"minimal.panel", L"minimal panel",
                        WS_POPUP | WS_BORDER, 100, 100, 300, 100, nullptr, nullptr, instance, nullptr);
    if (!panel || !RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 'M'))
        return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_HOTKEY)
            ShowWindow(panel, IsWindowVisible(panel) ? SW_HIDE : SW_SHOWNOACTIVATE);
        DispatchMessageW(&message);
    }
    return 0;
}
