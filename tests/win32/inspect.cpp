// Looks at a running program's window from another process, as a screen
// reader or a window inspector does, and prints what it finds.
//   inspect TITLE frame   the window's frame and its inner size
//   inspect TITLE focus   the accessible name of the control with the focus
//   inspect TITLE message the text of the message box the window shows
//   inspect TITLE tooltip the text of the tooltip on show
//   inspect - hold        holds the clipboard open until a line comes on input
//   inspect - clipboard   the text on the clipboard, as Windows programs see it
//   inspect TITLE text    the text of the window's first edit control
//   inspect - foreground  the title of the window in front
//   inspect - panel       the resident mode's panel: its text, then each button
//                         shown as "button CAPTION X Y", its middle on the screen
//   inspect - menu        the open menu's place: "LEFT TOP WIDTH HEIGHT", or "no menu"
//   inspect - balloon     the text of the notification area's balloon on show
//   inspect - put-image   puts a 2 x 2 picture on the clipboard, as a program
//                         that copies a picture does
//   inspect - image       the clipboard's picture (CF_DIB), in hexadecimal
//   inspect - editor      a program of one plain edit control, titled 编辑框
//   inspect - deaf        a program titled 不应答 that stops answering on Ctrl+C
//   inspect - painter     a program titled 图片 that copies a picture on Ctrl+C
//   inspect NAME run      the command of the user's Run key's value NAME
//   inspect L hold-key    holds Ctrl+Alt+L as a global key until a line comes on input

// First: the other Windows headers need its definitions.
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

std::wstring textOf(HWND window)
{
    std::wstring text(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0) + 1, L'\0');
    text.resize(SendMessageW(window, WM_GETTEXT, text.size(), LPARAM(text.data())));
    return text;
}

// A visible top-level window of the class, of any program.
HWND shown(const wchar_t *className)
{
    for (HWND window = FindWindowExW(nullptr, nullptr, className, nullptr); window;
         window = FindWindowExW(nullptr, window, className, nullptr))
        if (IsWindowVisible(window))
            return window;
    return nullptr;
}

// Runs a window of its own until it is closed: the fixtures that stand for
// other people's programs.
int run(const wchar_t *title, WNDPROC procedure)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"inspect.fixture";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 480,
                                  240, nullptr, nullptr, windowClass.hInstance, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return window ? 0 : 1;
}

LRESULT CALLBACK editor(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    static HWND edit;
    switch (message) {
    case WM_CREATE:
        edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                               WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, 8, 8, 440, 180,
                               window, nullptr, nullptr, nullptr);
        SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
        return 0;
    case WM_SETFOCUS: SetFocus(edit); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Answers nothing once Ctrl+C is pressed, for longer than any test waits.
LRESULT CALLBACK deaf(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == 'C' && GetKeyState(VK_CONTROL) < 0)
            Sleep(60000);
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

std::vector<BYTE> picture();
bool putPicture()
{
    const std::vector<BYTE> bytes = picture();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    const bool put = OpenClipboard(nullptr) && EmptyClipboard() && SetClipboardData(CF_DIB, memory);
    CloseClipboard();
    return put;
}

LRESULT CALLBACK painter(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == 'C' && GetKeyState(VK_CONTROL) < 0)
            putPicture();
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A picture of 2 x 2 pixels, bottom-up, 32 bits a pixel, as CF_DIB holds it.
std::vector<BYTE> picture()
{
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = 2;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    const DWORD pixels[] = {0x00ff0000, 0x0000ff00, 0x000000ff, 0x00ffffff};
    std::vector<BYTE> bytes(sizeof header + sizeof pixels);
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + sizeof header, pixels, sizeof pixels);
    return bytes;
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
    if (what == L"put-image")
        return putPicture() ? 0 : 1;
    if (what == L"image") {
        std::string hex;
        if (OpenClipboard(nullptr)) {
            if (HANDLE data = GetClipboardData(CF_DIB)) {
                const auto *bytes = static_cast<const BYTE *>(GlobalLock(data));
                // The header and the pixels, without what the system may pad.
                const auto *header = reinterpret_cast<const BITMAPINFOHEADER *>(bytes);
                const std::size_t size =
                    header->biSize + std::size_t(header->biWidth) * std::abs(header->biHeight) * header->biBitCount / 8;
                for (std::size_t i = 0; i < size && i < GlobalSize(data); ++i) {
                    char digits[3];
                    std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
                    hex += digits;
                }
                GlobalUnlock(data);
            }
            CloseClipboard();
        }
        std::puts(hex.empty() ? "no picture" : hex.c_str());
        return hex.empty() ? 1 : 0;
    }
    if (what == L"foreground") {
        HWND front = GetForegroundWindow();
        print(front ? textOf(front) : L"no window in front");
        return front ? 0 : 1;
    }
    if (what == L"panel") {
        HWND panel = shown(L"lanyue.panel");
        if (!panel) {
            std::fputs("no panel\n", stdout);
            return 1;
        }
        for (HWND child = GetWindow(panel, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child))
                continue;
            wchar_t name[32] = L"";
            GetClassNameW(child, name, int(std::size(name)));
            if (_wcsicmp(name, L"Button")) {
                print(textOf(child));
                continue;
            }
            RECT area;
            GetWindowRect(child, &area);
            print(L"button " + textOf(child) + L" " + std::to_wstring((area.left + area.right) / 2) + L" "
                  + std::to_wstring((area.top + area.bottom) / 2));
        }
        return 0;
    }
    if (what == L"menu") {
        HWND menu = shown(L"#32768");
        RECT area{};
        if (!menu || !GetWindowRect(menu, &area)) {
            std::puts("no menu");
            return 0;
        }
        std::printf("%ld %ld %ld %ld\n", area.left, area.top, area.right - area.left, area.bottom - area.top);
        return 0;
    }
    if (what == L"balloon") {
        for (HWND tip = FindWindowExW(nullptr, nullptr, L"tooltips_class32", nullptr); tip;
             tip = FindWindowExW(nullptr, tip, L"tooltips_class32", nullptr)) {
            const std::wstring text = textOf(tip);
            if (IsWindowVisible(tip) && !text.empty()) {
                print(text);
                return 0;
            }
        }
        std::fputs("no balloon\n", stdout);
        return 1;
    }
    if (what == L"editor")
        return run(L"编辑框", editor);
    if (what == L"deaf")
        return run(L"不应答", deaf);
    if (what == L"painter")
        return run(L"图片", painter);
    if (what == L"run") {
        wchar_t command[1024];
        DWORD size = sizeof command;
        if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", argv[1],
                         RRF_RT_REG_SZ, nullptr, command, &size)
            != ERROR_SUCCESS)
            return 1;
        print(command);
        return 0;
    }
    if (what == L"hold-key") {
        if (!RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, argv[1][0]))
            return 1;
        std::puts("held");
        std::fflush(stdout);
        std::getchar();
        return 0;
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
    if (what == L"text") {
        HWND edit = FindWindowExW(window, nullptr, L"Edit", nullptr);
        print(textOf(edit ? edit : window));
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
