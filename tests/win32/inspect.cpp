// Looks at a running program's window from another process, as a screen
// reader or a window inspector does, and prints what it finds.
//   inspect TITLE frame   the window's frame and its inner size
//   inspect TITLE focus   the accessible name of the control with the focus
//   inspect TITLE message the text of the message box the window shows
//   inspect TITLE tooltip the text of the tooltip on show
//   inspect - hold        holds the clipboard open until a line comes on input
//   inspect - clipboard   the text on the clipboard, as Windows programs see it

// First: the other Windows headers need its definitions.
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

void print(std::wstring_view text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), size, nullptr, nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
}

std::wstring accessibleName(HWND control)
{
    IAccessible *accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, OBJID_CLIENT, __uuidof(IAccessible),
                                          reinterpret_cast<void **>(&accessible))))
        return L"<no accessible object>";
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    std::wstring result = L"<no name>";
    if (accessible->get_accName(self, &name) == S_OK && name)
        result.assign(name, SysStringLen(name));
    SysFreeString(name);
    accessible->Release();
    return result;
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    if (argc != 3)
        return 2;
    const std::wstring_view what = argv[2];
    if (what == L"hold") {
        if (!OpenClipboard(nullptr))
            return 1;
        std::puts("held");
        std::fflush(stdout);
        std::getchar();
        CloseClipboard();
        return 0;
    }
    if (what == L"clipboard") {
        bool found = false;
        if (OpenClipboard(nullptr)) {
            if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
                if (auto *text = static_cast<const wchar_t *>(GlobalLock(data))) {
                    print(text);
                    found = true;
                    GlobalUnlock(data);
                }
            }
            CloseClipboard();
        }
        return found ? 0 : 1;
    }
    HWND window = FindWindowW(nullptr, argv[1]);
    if (!window) {
        std::fputs("no such window\n", stdout);
        return 1;
    }
    if (what == L"frame") {
        const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE), ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
        RECT inner;
        GetClientRect(window, &inner);
        std::wstring frame = std::to_wstring(inner.right) + L"x" + std::to_wstring(inner.bottom);
        for (auto [set, name] :
             {std::pair{(ex & WS_EX_TOOLWINDOW) != 0, L" tool"},
              std::pair{(style & WS_CAPTION) == WS_CAPTION, L" caption"},
              std::pair{(style & WS_SYSMENU) != 0, L" close"}, std::pair{(style & WS_THICKFRAME) != 0, L" resizable"},
              std::pair{(style & WS_MINIMIZEBOX) != 0, L" minimize"},
              std::pair{(style & WS_MAXIMIZEBOX) != 0, L" maximize"},
              std::pair{(ex & WS_EX_APPWINDOW) != 0, L" taskbar"}})
            if (set)
                frame += name;
        print(frame);
        return 0;
    }
    if (what == L"message") {
        // A message box is a dialog of its own, titled as its owner; its text
        // is the static control 0xFFFF.
        HWND box = FindWindowW(L"#32770", argv[1]);
        wchar_t text[1024] = L"";
        if (!box || !GetDlgItemTextW(box, 0xFFFF, text, int(std::size(text)))) {
            std::fputs("no message\n", stdout);
            return 1;
        }
        print(text);
        return 0;
    }
    if (what == L"tooltip") {
        // The program's own tooltip on show, among the desktop's windows. Its
        // class is looked for by name: with common controls 6 the class
        // itself is of another version than an inspector's.
        struct Search
        {
            DWORD process;
            HWND tip;
        } search{0, nullptr};
        GetWindowThreadProcessId(window, &search.process);
        EnumWindows(
            [](HWND candidate, LPARAM data) -> BOOL {
                auto &search = *reinterpret_cast<Search *>(data);
                DWORD process = 0;
                GetWindowThreadProcessId(candidate, &process);
                wchar_t name[64] = L"";
                GetClassNameW(candidate, name, int(std::size(name)));
                if (process != search.process || std::wstring_view(name) != L"tooltips_class32"
                    || !IsWindowVisible(candidate))
                    return TRUE;
                search.tip = candidate;
                return FALSE;
            },
            LPARAM(&search));
        HWND tip = search.tip;
        wchar_t text[1024] = L"";
        // Sent, not GetWindowText: that reads another program's window's
        // title, which a tooltip does not keep.
        if (!tip || !SendMessageW(tip, WM_GETTEXT, std::size(text), LPARAM(text))) {
            std::fputs("no tooltip\n", stdout);
            return 1;
        }
        print(text);
        return 0;
    }
    if (what == L"focus") {
        GUITHREADINFO thread{};
        thread.cbSize = sizeof thread;
        if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread) || !thread.hwndFocus) {
            std::fputs("no focus\n", stdout);
            return 1;
        }
        CoInitialize(nullptr);
        print(accessibleName(thread.hwndFocus));
        CoUninitialize();
        return 0;
    }
    return 2;
}
