/*
 * Runs the resident mode. A hidden message window receives the notification icon's callbacks, the
 * global keys' WM_HOTKEY, the panel's WM_COMMAND and the clipboard's delayed rendering.
 * startResident must run first: it fills the one Resident state that every other function reads. A
 * global key copies the front program's selection, then either shows a refusal or translates the
 * text in place and opens the panel. The panel's buttons come back as commands that copy or paste
 * that translation. The tray menu shows the window, switches the Run-key value for login start, or
 * quits.
 */
#include "resident.h"

#include "clipboard.h"
#include "design.h"
#include "panel.h"
#include "resources.h"
#include "translator_of.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

namespace {

namespace design = lanyue::design;

constexpr wchar_t residentClass[] = L"lanyue.resident";
// trayMessage is the icon's callback message; a second start posts showWindowMessage to the first
// instance's window.
constexpr UINT trayMessage = WM_APP + 1, showWindowMessage = WM_APP + 2;
// Items start at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when nothing is chosen, and
// 0 then matches no case in showMenu.
enum MenuItem { showItem = 1, autostartItem, quitItem };
// The value of the user's Run key that starts the program at login, as the
// installer writes it too.
constexpr wchar_t runKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t runValue[] = LANYUE_AUTOSTART_VALUE;

// The single state shared by every function here; self and icon hold nothing until startResident
// fills them.
struct Resident
{
    HWND window = nullptr; // the program's window, hidden until shown
    HWND self = nullptr;   // receives the icon's, the keys' and the panel's messages
    NOTIFYICONDATAW icon{};
    UINT taskbarCreated = 0;
} resident;

std::wstring wide(std::string_view utf8)
{
    // UTF-8 never needs more UTF-16 units than it has bytes, so utf8.size() is enough room. The
    // string is cut to the count written, which is 0 and gives an empty string on failure.
    std::wstring text(utf8.size(), L'\0');
    text.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), int(text.size())));
    return text;
}

// The design's text with each {name} replaced by its value.
std::wstring filled(std::string_view text, std::initializer_list<std::pair<std::wstring_view, std::wstring>> values)
{
    std::wstring result = wide(text);
    for (auto &[name, value] : values) {
        const std::wstring field = L"{" + std::wstring(name) + L"}";
        // The search resumes after the inserted value, so a value that contains its own field is
        // not replaced again. With "{key} {key}" and key "A", the first match is at 0, the next
        // search starts at 1 and finds the second field at 2.
        for (auto at = result.find(field); at != std::wstring::npos; at = result.find(field, at + value.size()))
            result.replace(at, field.size(), value);
    }
    return result;
}

std::wstring programPath()
{
    std::wstring path(MAX_PATH, L'\0');
    DWORD size;
    // A return equal to the buffer size means the path was cut, so the buffer doubles (260, then
    // 520 and so on) until the whole path fits.
    while ((size = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()))) == path.size())
        path.resize(path.size() * 2);
    path.resize(size);
    return path;
}

bool startsAtLogin()
{
    return RegGetValueW(HKEY_CURRENT_USER, runKey, runValue, RRF_RT_REG_SZ, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

void setStartsAtLogin(bool starts)
{
    if (!starts) {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, runKey, runValue);
        return;
    }
    // The quotes keep a path with spaces as one argument; --resident makes the login start enter
    // this mode.
    const std::wstring command = L"\"" + programPath() + L"\" --resident";
    // The size is in bytes and includes the terminating null.
    RegSetKeyValueW(HKEY_CURRENT_USER, runKey, runValue, REG_SZ, command.c_str(),
                    DWORD((command.size() + 1) * sizeof(wchar_t)));
}

void showWindow()
{
    ShowWindow(resident.window, SW_SHOW);
    SetForegroundWindow(resident.window);
}

void quit()
{
    panel::close();
    Shell_NotifyIconW(NIM_DELETE, &resident.icon);
    DestroyWindow(resident.window); // which ends the message loop
}

void showMenu(POINT at)
{
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, showItem, wide(design::trayShowWindow).c_str());
    AppendMenuW(menu, MF_STRING | (startsAtLogin() ? MF_CHECKED : 0), autostartItem,
                wide(design::trayAutostart).c_str());
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, quitItem, wide(design::trayQuit).c_str());
    SetMenuDefaultItem(menu, showItem, FALSE);
    // A menu of the notification area closes on a click elsewhere only when
    // its window is in front.
    SetForegroundWindow(resident.self);
    const UINT item =
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, resident.self, nullptr);
    // A message to the menu's window after the menu returns, as notification-area menus need so
    // that the next one opens and closes normally.
    PostMessageW(resident.self, WM_NULL, 0, 0);
    DestroyMenu(menu);
    switch (item) {
    case showItem: showWindow(); break;
    case autostartItem: setStartsAtLogin(!startsAtLogin()); break;
    case quitItem: quit(); break;
    }
}

bool addIcon()
{
    // Version 4 puts the event in LOWORD(lParam) and the pointer in wParam, which residentWindow
    // reads. The result is false if either call fails.
    return Shell_NotifyIconW(NIM_ADD, &resident.icon) && Shell_NotifyIconW(NIM_SETVERSION, &resident.icon);
}

// Tells the user, once, in a balloon of the notification area.
void tell(const std::wstring &message)
{
    // The copy keeps hWnd and uID, so it names the same icon; with NIF_INFO alone, only the
    // balloon changes.
    NOTIFYICONDATAW balloon = resident.icon;
    balloon.uFlags = NIF_INFO;
    balloon.dwInfoFlags = NIIF_WARNING;
    // Copying at most size - 1 characters leaves the zeroed last element, so a long text is cut
    // but stays terminated.
    wcsncpy(balloon.szInfoTitle, wide(design::residentName).c_str(), std::size(balloon.szInfoTitle) - 1);
    wcsncpy(balloon.szInfo, message.c_str(), std::size(balloon.szInfo) - 1);
    Shell_NotifyIconW(NIM_MODIFY, &balloon);
}

const design::Control &buttonOf(const design::GlobalKey &key)
{
    return design::controls[std::size_t(key.button)];
}

// Registers the design's global keys, and tells the user of those that other
// programs hold.
void registerKeys()
{
    std::wstring taken;
    for (std::size_t i = 0; i < std::size(design::globalKeys); ++i) {
        const design::GlobalKey &key = design::globalKeys[i];
        // Ids start at 1 so WM_HOTKEY's wParam maps back to globalKeys[wParam - 1]. MOD_NOREPEAT
        // keeps a held key from firing again.
        if (RegisterHotKey(resident.self, int(i + 1), MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, key.letter))
            continue;
        if (!taken.empty())
            taken += L"\n";
        taken += filled(design::keyTaken, {{L"key", wide(key.name)}, {L"caption", wide(buttonOf(key).caption)}});
    }
    if (!taken.empty())
        tell(taken);
}

// What the user reads in the panel where the selection cannot be translated;
// nothing where it can.
std::wstring refusal(const clipboard::Selection &selection)
{
    using clipboard::Found;
    switch (selection.found) {
    case Found::text: break;
    case Found::nothing: return wide(design::noSelection);
    case Found::notText: return wide(design::selectionNotText);
    case Found::noAnswer: return wide(design::selectionNoAnswer);
    case Found::held: return wide(design::clipboardBusy);
    }
    if (selection.text.empty())
        return wide(design::noSelection);
    // Characters as the user counts them: a pair of surrogates is one.
    const auto count = std::ranges::count_if(selection.text, [](wchar_t c) { return !IS_LOW_SURROGATE(c); });
    if (count > design::selectionLimit)
        return filled(design::selectionTooLarge,
                      {{L"count", std::to_wstring(count)}, {L"limit", std::to_wstring(design::selectionLimit)}});
    return {};
}

void translateSelection(const design::GlobalKey &key)
{
    // The panel never takes the focus, so GetForegroundWindow still gives the program whose
    // selection is copied.
    panel::close();
    clipboard::Selection selection = clipboard::copySelection(resident.self, GetForegroundWindow());
    if (std::wstring message = refusal(selection); !message.empty()) {
        panel::showMessage(message);
        return;
    }
    // The text is translated in place, over the same buffer; wchar_t and char16_t are both 16-bit
    // units on Windows.
    design::translatorOf(buttonOf(key))
        .translate(std::span(reinterpret_cast<char16_t *>(selection.text.data()), selection.text.size()));
    panel::showTranslation(selection.text);
}

void act(int command, bool byKey)
{
    // A copy, not the reference, because panel::close below ends the panel's hold on its text. An
    // empty text means a message panel, or none, is open, so the command is ignored.
    const std::wstring translation = panel::translation();
    if (translation.empty())
        return;
    panel::close();
    const bool done = command == panel::copy ? clipboard::putText(resident.self, translation)
                                             : clipboard::paste(resident.self, translation, byKey);
    if (!done)
        panel::showMessage(wide(design::clipboardBusy));
}

LRESULT CALLBACK residentWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case trayMessage:
        switch (LOWORD(lParam)) {
        case WM_CONTEXTMENU: showMenu({GET_X_LPARAM(wParam), GET_Y_LPARAM(wParam)}); break;
        case NIN_SELECT:
        case NIN_KEYSELECT: showWindow(); break;
        }
        return 0;
    case showWindowMessage: showWindow(); return 0;
    case WM_HOTKEY:
        // Ids outside the registered range are ignored.
        if (wParam >= 1 && wParam <= std::size(design::globalKeys))
            translateSelection(design::globalKeys[wParam - 1]);
        return 0;
    case WM_COMMAND: act(LOWORD(wParam), lParam == 1); return 0;
    case WM_RENDERFORMAT: clipboard::render(UINT(wParam)); return 0;
    }
    // Explorer started again: its notification area is new and empty.
    if (message == resident.taskbarCreated && resident.taskbarCreated)
        addIcon();
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

bool startResident(HINSTANCE instance, HWND window)
{
    // One resident program per user session: a second start shows the first
    // one's window.
    CreateMutexW(nullptr, FALSE, L"lanyue.resident");
    // CreateMutexW still returns a handle when the mutex exists and reports that case through
    // GetLastError. The handle stays open for the process's life, which keeps the mutex held.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (HWND first = FindWindowW(residentClass, nullptr))
            PostMessageW(first, showWindowMessage, 0, 0);
        return false;
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = residentWindow;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = residentClass;
    if (!RegisterClassExW(&windowClass))
        return false;
    resident.window = window;
    // WS_EX_TOOLWINDOW keeps this zero-size popup off the taskbar; it is never shown.
    resident.self = CreateWindowExW(WS_EX_TOOLWINDOW, residentClass, wide(design::residentName).c_str(), WS_POPUP, 0, 0,
                                    0, 0, nullptr, nullptr, instance, nullptr);
    // The panel sends its commands to self, so self must exist first.
    if (!resident.self || !panel::create(instance, resident.self))
        return false;
    // TaskbarCreated is 0 if registration fails, and residentWindow then never treats a message as
    // a restart.
    resident.taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");

    NOTIFYICONDATAW &icon = resident.icon;
    icon.cbSize = sizeof icon;
    icon.hWnd = resident.self;
    // uID together with hWnd names the icon in later NIM_MODIFY and NIM_DELETE calls.
    icon.uID = 1;
    icon.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE | NIF_SHOWTIP;
    icon.uCallbackMessage = trayMessage;
    icon.hIcon = HICON(LoadImageW(instance, MAKEINTRESOURCEW(LANYUE_ICON), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                  GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    wcsncpy(icon.szTip, wide(design::residentName).c_str(), std::size(icon.szTip) - 1);
    icon.uVersion = NOTIFYICON_VERSION_4;
    // The result is ignored: if the notification area is not ready, its TaskbarCreated broadcast
    // adds the icon later.
    addIcon();
    registerKeys();
    return true;
}
