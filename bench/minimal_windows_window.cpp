// The baseline for the Windows window's start: an empty window on the Windows
// API, titled and shown, with nothing else.

#include <windows.h>

namespace {

LRESULT CALLBACK window(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    WNDCLASSW frame{};
    frame.lpfnWndProc = window;
    frame.hInstance = instance;
    frame.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    frame.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    frame.lpszClassName = L"minimal";
    RegisterClassW(&frame);
    HWND hwnd = CreateWindowExW(0, L"minimal", L"minimal", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 518, 365,
                                nullptr, nullptr, instance, nullptr);
    ShowWindow(hwnd, show);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
