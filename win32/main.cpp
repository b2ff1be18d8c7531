// The program's only window, fore, on the Windows API: built from the design
// every front end reads, translating through the portable core.

// First: the other Windows headers need its definitions.
#include <windows.h>

#include <commctrl.h>
#include <olectl.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include "clipboard.h"
#include "design.h"
#include "resident.h"
#include "resources.h"
#include "translator_of.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using lanyue::design::Action;
using lanyue::design::Control;
using lanyue::design::Kind;
using Microsoft::WRL::ComPtr;
namespace design = lanyue::design;

constexpr DWORD frameStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
// A tool window: a small caption with the title and a close button, and no
// entry in the task bar.
constexpr DWORD frameExStyle = WS_EX_TOOLWINDOW;
constexpr wchar_t windowClass[] = L"lanyue.fore";
constexpr wchar_t pictureClass[] = L"lanyue.Picture1";
// A control's command identifier is its row in the design, after the ones the
// dialog manager sends for Enter and Escape (IDOK, IDCANCEL).
constexpr int firstControlId = 100;

std::wstring wide(std::string_view utf8)
{
    std::wstring text(utf8.size(), L'\0');
    text.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), int(text.size())));
    return text;
}

int pixels(int twips, UINT dpi)
{
    return MulDiv(twips, int(dpi), 1440);
}

std::wstring textOf(HWND box)
{
    std::wstring text(GetWindowTextLengthW(box), L'\0');
    text.resize(GetWindowTextW(box, text.data(), int(text.size()) + 1));
    return text;
}

// The design's face at each size the controls use, at one density; the set
// deletes its fonts when it goes.
class Fonts
{
public:
    explicit Fonts(UINT dpi)
        : m_dpi(dpi)
    {}
    Fonts(const Fonts &) = delete;
    Fonts &operator=(const Fonts &) = delete;
    ~Fonts()
    {
        for (auto &[points, font] : m_fonts)
            DeleteObject(font);
    }

    HFONT of(int points)
    {
        for (auto &[size, font] : m_fonts)
            if (size == points)
                return font;
        static const std::wstring face = wide(design::fontFace);
        HFONT font = CreateFontW(-MulDiv(points, int(m_dpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                 design::fontCharset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, face.c_str());
        m_fonts.emplace_back(points, font);
        return font;
    }

private:
    UINT m_dpi;
    std::vector<std::pair<int, HFONT>> m_fonts; // by size in points
};

// Everything the window holds, for the life of the program.
struct Fore
{
    HWND window = nullptr;
    std::array<HWND, std::size(design::controls)> controls{}; // by row; none for an Image
    HWND tooltip = nullptr;
    HWND focus = nullptr; // where the focus returns when the window is activated again
    const Control *image = nullptr;
    std::unique_ptr<Fonts> fonts;
    UINT dpi = USER_DEFAULT_SCREEN_DPI;
    HBITMAP bitmap = nullptr; // owned by the picture that wWinMain holds
    SIZE bitmapSize{};
    bool resident = false; // closing the window hides it: the program runs on

    HWND control(design::Id id) const { return controls[std::size_t(id)]; }
} fore;

// Places the window and its controls at the design's rectangles, and gives
// them their fonts, at the monitor's density. The fonts they had are deleted
// only once no control uses them.
void place(UINT dpi)
{
    fore.dpi = dpi;
    auto fonts = std::make_unique<Fonts>(dpi);
    for (std::size_t row = 0; row < std::size(design::controls); ++row) {
        const Control &c = design::controls[row];
        if (HWND control = fore.controls[row]) {
            MoveWindow(control, pixels(c.left, dpi), pixels(c.top, dpi), pixels(c.width, dpi), pixels(c.height, dpi),
                       TRUE);
            if (c.points)
                SendMessageW(control, WM_SETFONT, WPARAM(fonts->of(c.points)), TRUE);
        }
    }
    SendMessageW(fore.tooltip, WM_SETFONT, WPARAM(fonts->of(9)), TRUE);
    fore.fonts = std::move(fonts);
}

void sizeWindow(UINT dpi)
{
    RECT frame{0, 0, pixels(design::clientWidth, dpi), pixels(design::clientHeight, dpi)};
    AdjustWindowRectExForDpi(&frame, frameStyle, FALSE, frameExStyle, dpi);
    SetWindowPos(fore.window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The part of the background picture that the panel shows, a JPEG among the
// program's resources, decoded by the system's own picture loader; none if it
// cannot be read. The picture owns the bitmap it puts in fore.
ComPtr<IPicture> loadPicture()
{
    HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(LANYUE_BACKGROUND), RT_RCDATA);
    HGLOBAL data = resource ? LoadResource(nullptr, resource) : nullptr;
    const void *bytes = data ? LockResource(data) : nullptr;
    if (!bytes)
        return nullptr;
    const DWORD size = SizeofResource(nullptr, resource);
    ComPtr<IStream> stream;
    stream.Attach(SHCreateMemStream(static_cast<const BYTE *>(bytes), size));
    ComPtr<IPicture> picture;
    if (!stream || FAILED(OleLoadPicture(stream.Get(), LONG(size), FALSE, IID_PPV_ARGS(&picture))))
        return nullptr;
    OLE_HANDLE handle = 0;
    BITMAP bitmap{};
    if (SUCCEEDED(picture->get_Handle(&handle)) && GetObjectW(HBITMAP(UINT_PTR(handle)), sizeof bitmap, &bitmap)) {
        fore.bitmap = HBITMAP(UINT_PTR(handle));
        fore.bitmapSize = {bitmap.bmWidth, bitmap.bmHeight};
    }
    return picture;
}

// COM for the picture loader, on this thread, for as long as the object lives.
struct ComApartment
{
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ComApartment() = default;
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;
    ~ComApartment()
    {
        if (SUCCEEDED(result))
            CoUninitialize();
    }
};

// Picture1 paints Image1, the picture at its natural size and offset, which
// its sunken border and inner area clip; of the picture, only the part that
// shows is at hand.
LRESULT CALLBACK picturePanel(HWND panel, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: return 1; // the picture covers the whole inner area
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC target = BeginPaint(panel, &paint);
        if (HDC source = fore.bitmap ? CreateCompatibleDC(target) : nullptr) {
            HGDIOBJ before = SelectObject(source, fore.bitmap);
            SetStretchBltMode(target, HALFTONE);
            // The part begins where Image1 meets the panel's inner area.
            const Control &image = *fore.image;
            const int twips = design::twipsPerPixel;
            StretchBlt(target, pixels(std::max(image.left, 0), fore.dpi), pixels(std::max(image.top, 0), fore.dpi),
                       pixels(fore.bitmapSize.cx * twips, fore.dpi), pixels(fore.bitmapSize.cy * twips, fore.dpi),
                       source, 0, 0, fore.bitmapSize.cx, fore.bitmapSize.cy, SRCCOPY);
            SelectObject(source, before);
            DeleteDC(source);
        } else {
            FillRect(target, &paint.rcPaint, GetSysColorBrush(COLOR_3DFACE));
        }
        EndPaint(panel, &paint);
        return 0;
    }
    }
    // A click on the picture would paint the window's own background picture
    // beneath the panel; the window has none, so a click shows nothing and
    // changes no text.
    return DefWindowProcW(panel, message, wParam, lParam);
}

void TranslateText(HWND source, HWND destination, const lanyue::Translator &table)
{
    std::wstring text = textOf(source);
    table.translate(std::span(reinterpret_cast<char16_t *>(text.data()), text.size()));
    SetWindowTextW(destination, text.c_str());
}

void copyText(HWND source)
{
    if (!clipboard::putText(fore.window, textOf(source)))
        MessageBoxW(fore.window, wide(design::copyFailed).c_str(), wide(design::title).c_str(), MB_OK | MB_ICONERROR);
}

// Does what the design's row for the control says.
void command(int id)
{
    const std::size_t row = std::size_t(id - firstControlId);
    if (row >= std::size(design::controls))
        return; // Enter and Escape: the window has no default or cancel button
    const Control &c = design::controls[row];
    switch (c.action) {
    case Action::none: break;
    case Action::translate: TranslateText(fore.control(*c.from), fore.control(*c.to), design::translatorOf(c)); break;
    case Action::copy: copyText(fore.control(*c.from)); break;
    }
}

// Moves the focus as the dialog manager does; a text box takes it with its
// text selected.
void focusOn(HWND control)
{
    if (!control)
        return;
    if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageW(control, EM_SETSEL, 0, -1);
    SetFocus(control);
}

LRESULT CALLBACK window(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // From a button's click or from its Alt key (an accelerator).
        if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == 1)
            command(LOWORD(wParam));
        return 0;
    case WM_NEXTDLGCTL:
        // A text box that holds several lines passes Tab on to its parent.
        focusOn(lParam ? HWND(wParam) : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0));
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            fore.focus = GetFocus();
        else if (fore.focus)
            SetFocus(fore.focus);
        return 0;
    case WM_DPICHANGED: {
        const RECT &suggested = *reinterpret_cast<const RECT *>(lParam);
        place(HIWORD(wParam));
        SetWindowPos(hwnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_CLOSE:
        if (!fore.resident)
            break;
        ShowWindow(hwnd, SW_HIDE);
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Creates the controls in one pass over the design; returns the accelerators
// of their Alt keys.
HACCEL createControls(HINSTANCE instance)
{
    fore.tooltip =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, fore.window, nullptr, instance, nullptr);
    std::vector<ACCEL> keys;
    // The dialog manager's Tab order is the window order.
    std::vector<std::pair<int, HWND>> order;
    for (std::size_t row = 0; row < std::size(design::controls); ++row) {
        const Control &c = design::controls[row];
        const wchar_t *kind = nullptr;
        DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, exStyle = 0;
        switch (c.kind) {
        case Kind::PicturePanel: kind = pictureClass, style |= WS_TABSTOP, exStyle = WS_EX_CLIENTEDGE; break;
        case Kind::Image: fore.image = &c; continue;
        case Kind::Label: kind = WC_STATICW, style |= SS_LEFT; break;
        case Kind::Button: kind = WC_BUTTONW, style |= WS_TABSTOP | BS_PUSHBUTTON; break;
        case Kind::TextBox:
            // Several lines, so that a pasted text keeps its line breaks as
            // the user gave them, but no scroll bar: it looks and scrolls
            // sideways as a box of one line does.
            kind = WC_EDITW, style |= WS_TABSTOP | ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL;
            exStyle = WS_EX_CLIENTEDGE;
            break;
        }
        // Windows names a control by its text: a button or a label by its
        // caption, the panel, which draws no text, by its name; a text box
        // by the label just before it in the window order, here a hidden one.
        const std::string_view text = c.kind == Kind::PicturePanel ? c.accessibleName : c.caption;
        if (c.kind == Kind::TextBox) {
            HWND name = CreateWindowExW(0, WC_STATICW, wide(c.accessibleName).c_str(), WS_CHILD, 0, 0, 0, 0,
                                        fore.window, nullptr, instance, nullptr);
            order.emplace_back(c.tabIndex, name);
        }
        HWND control = CreateWindowExW(exStyle, kind, wide(text).c_str(), style, 0, 0, 0, 0, fore.window,
                                       HMENU(INT_PTR(firstControlId + int(row))), instance, nullptr);
        fore.controls[row] = control;
        order.emplace_back(c.tabIndex, control);
        if (c.kind == Kind::TextBox)
            SendMessageW(control, EM_SETLIMITTEXT, 0, 0); // no limit: no text of the user's is cut
        if (c.accessKey)
            keys.push_back({FALT | FVIRTKEY, WORD(c.accessKey), WORD(firstControlId + int(row))});
        if (!c.tooltip.empty()) {
            std::wstring tip = wide(c.tooltip);
            TTTOOLINFOW tool{};
            tool.cbSize = sizeof tool;
            tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            tool.hwnd = fore.window;
            tool.uId = UINT_PTR(control);
            tool.lpszText = tip.data();
            SendMessageW(fore.tooltip, TTM_ADDTOOL, 0, LPARAM(&tool));
        }
    }
    std::ranges::stable_sort(order, {}, &std::pair<int, HWND>::first);
    HWND above = HWND_TOP;
    for (auto &[tabIndex, control] : order) {
        SetWindowPos(control, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        above = control;
    }
    return CreateAcceleratorTableW(keys.data(), int(keys.size()));
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    fore.resident = __argc == 2 && std::wstring_view(__wargv[1]) == L"--resident";
    const ComApartment com;
    if (FAILED(com.result))
        return 1;
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(LANYUE_ICON));
    WNDCLASSEXW frame{};
    frame.cbSize = sizeof frame;
    frame.lpfnWndProc = window;
    frame.hInstance = instance;
    frame.hIcon = icon;
    frame.hIconSm = icon;
    frame.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Seen only where the window is enlarged beyond the picture panel.
    frame.hbrBackground = HBRUSH(COLOR_HIGHLIGHT + 1);
    frame.lpszClassName = windowClass;
    WNDCLASSEXW panel{};
    panel.cbSize = sizeof panel;
    panel.lpfnWndProc = picturePanel;
    panel.hInstance = instance;
    panel.hCursor = frame.hCursor;
    panel.lpszClassName = pictureClass;
    if (!RegisterClassExW(&frame) || !RegisterClassExW(&panel))
        return 1;

    fore.window = CreateWindowExW(frameExStyle, windowClass, wide(design::title).c_str(), frameStyle, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!fore.window)
        return 1;
    HACCEL keys = createControls(instance);
    const UINT dpi = GetDpiForWindow(fore.window);
    place(dpi);
    sizeWindow(dpi);
    const ComPtr<IPicture> picture = loadPicture();
    // The window's load: the start-up text, and no translation.
    SetWindowTextW(fore.control(design::startupBox), wide(design::startupText).c_str());
    fore.focus = fore.control(design::firstFocus);
    if (fore.resident) {
        // Hidden until the notification area's menu shows it.
        if (!startResident(instance, fore.window))
            return 0;
    } else {
        ShowWindow(fore.window, show);
        SetFocus(fore.focus);
    }

    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        if (TranslateAcceleratorW(fore.window, keys, &message) || IsDialogMessageW(fore.window, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    DestroyAcceleratorTable(keys);
    return got < 0 ? 1 : int(message.wParam);
}
