#include "clipboard.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace clipboard {
namespace {

// How long the program waits for what others do: a program that holds the
// clipboard open, one that copies on Ctrl+C, one that reads a paste.
constexpr DWORD heldFor = 500, copyWithin = 500, readWithin = 1000;

// Waits for up to ms milliseconds, answering the messages other programs send
// the owner meanwhile: a program that copies or pastes asks the clipboard's
// owner to let go of it or to render its text, and waits for the answer.
void pause(DWORD ms)
{
    const ULONGLONG until = GetTickCount64() + ms;
    for (ULONGLONG now = GetTickCount64(); now < until; now = GetTickCount64()) {
        MsgWaitForMultipleObjectsEx(0, nullptr, DWORD(until - now), QS_SENDMESSAGE, 0);
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// Waits, as pause does, until done() holds or ms milliseconds have passed;
// says whether it held.
template <typename Done> bool waitFor(DWORD ms, Done done)
{
    const ULONGLONG until = GetTickCount64() + ms;
    while (!done()) {
        if (GetTickCount64() >= until)
            return false;
        pause(5);
    }
    return true;
}

// Opens the clipboard, trying again while another program holds it open.
bool open(HWND owner)
{
    return waitFor(heldFor, [owner] { return OpenClipboard(owner) != FALSE; });
}

HGLOBAL globalOf(const void *bytes, std::size_t size)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, std::max<std::size_t>(size, 1));
    if (void *copy = memory ? GlobalLock(memory) : nullptr) {
        std::memcpy(copy, bytes, size);
        GlobalUnlock(memory);
        return memory;
    }
    if (memory)
        GlobalFree(memory);
    return nullptr;
}

HGLOBAL globalOf(const std::wstring &text)
{
    return globalOf(text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

// Everything the clipboard holds, in each of its formats, as bytes that can
// be put back after the program has used the clipboard.
class Saved
{
public:
    // Reads the clipboard; false when another program holds it open.
    bool save(HWND owner)
    {
        if (!open(owner))
            return false;
        for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format)) {
            // Windows makes these of the formats saved beside them; an owner's
            // drawing is the owner's alone.
            if (format == CF_BITMAP || format == CF_DSPBITMAP || format == CF_PALETTE || format == CF_OWNERDISPLAY)
                continue;
            HANDLE data = GetClipboardData(format);
            if (!data)
                continue;
            Item item{format, {}};
            if (format == CF_ENHMETAFILE || format == CF_DSPENHMETAFILE) {
                item.bytes.resize(GetEnhMetaFileBits(HENHMETAFILE(data), 0, nullptr));
                GetEnhMetaFileBits(HENHMETAFILE(data), UINT(item.bytes.size()), item.bytes.data());
            } else if (format == CF_METAFILEPICT || format == CF_DSPMETAFILEPICT) {
                // The picture's header, then its metafile's bits.
                const auto *picture = static_cast<const METAFILEPICT *>(GlobalLock(data));
                if (!picture)
                    continue;
                const UINT size = GetMetaFileBitsEx(picture->hMF, 0, nullptr);
                item.bytes.resize(sizeof(METAFILEPICT) + size);
                std::memcpy(item.bytes.data(), picture, sizeof(METAFILEPICT));
                GetMetaFileBitsEx(picture->hMF, size, item.bytes.data() + sizeof(METAFILEPICT));
                GlobalUnlock(data);
            } else if (const void *bytes = GlobalLock(data)) {
                const auto *first = static_cast<const BYTE *>(bytes);
                item.bytes.assign(first, first + GlobalSize(data));
                GlobalUnlock(data);
            } else {
                continue;
            }
            m_items.push_back(std::move(item));
        }
        CloseClipboard();
        return true;
    }

    // Puts back what save read; false when another program holds the
    // clipboard open.
    bool restore(HWND owner) const
    {
        if (!open(owner))
            return false;
        if (!EmptyClipboard()) {
            CloseClipboard();
            return false;
        }
        for (const Item &item : m_items) {
            HANDLE data = nullptr;
            if (item.format == CF_ENHMETAFILE || item.format == CF_DSPENHMETAFILE) {
                data = SetEnhMetaFileBits(UINT(item.bytes.size()), item.bytes.data());
            } else if (item.format == CF_METAFILEPICT || item.format == CF_DSPMETAFILEPICT) {
                METAFILEPICT picture;
                std::memcpy(&picture, item.bytes.data(), sizeof picture);
                picture.hMF =
                    SetMetaFileBitsEx(UINT(item.bytes.size() - sizeof picture), item.bytes.data() + sizeof picture);
                data = globalOf(&picture, sizeof picture);
            } else {
                data = globalOf(item.bytes.data(), item.bytes.size());
            }
            if (data && !SetClipboardData(item.format, data))
                GlobalFree(data); // the clipboard owns it only once it took it
        }
        CloseClipboard();
        return true;
    }

private:
    struct Item
    {
        UINT format;
        std::vector<BYTE> bytes;
    };
    std::vector<Item> m_items;
};

// Presses the keys in order and lets them go in the reverse order, as the
// user's hand does.
void press(std::initializer_list<WORD> keys)
{
    std::vector<INPUT> inputs;
    auto add = [&](WORD key, DWORD flags) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.wScan = WORD(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = flags;
        inputs.push_back(input);
    };
    for (WORD key : keys)
        add(key, 0);
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
        add(*key, KEYEVENTF_KEYUP);
    SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
}

// The user's hand is still on the global key's modifiers: a Ctrl+C sent now
// would reach the program as Ctrl+Alt+C. Waits for them to be let go, for up
// to a second; then lets go of any still down, for the program.
void waitForModifiersUp()
{
    constexpr std::array modifiers{VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN, VK_RWIN};
    auto down = [](int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; };
    if (waitFor(1000, [&] { return std::ranges::none_of(modifiers, down); }))
        return;
    for (int key : modifiers)
        if (down(key)) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = WORD(key);
            input.ki.dwFlags = KEYEVENTF_KEYUP;
            SendInput(1, &input, sizeof input);
        }
}

// An Alt key that the program saw go down and up with nothing between (the
// letter went to a hot key) puts it in its menu once it reads the key: leaves
// the menu, so that the keys that follow reach the text. After a key of Alt
// and a letter, waits a moment for the program to read it.
void leaveMenu(bool afterAlt)
{
    auto inMenu = [] {
        GUITHREADINFO thread{};
        thread.cbSize = sizeof thread;
        HWND front = GetForegroundWindow();
        return front && GetGUIThreadInfo(GetWindowThreadProcessId(front, nullptr), &thread)
            && (thread.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE));
    };
    if (afterAlt ? waitFor(150, inMenu) : inMenu()) {
        press({VK_ESCAPE});
        waitFor(200, [&] { return !inMenu(); });
    }
}

bool answers(HWND target)
{
    return SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 200, nullptr) != 0;
}

// The text that paste offers until the program in front reads it.
std::wstring offered;
bool rendered = false;

} // namespace

bool putText(HWND owner, const std::wstring &text)
{
    if (!open(owner))
        return false;
    bool done = false;
    if (EmptyClipboard()) {
        if (HGLOBAL memory = globalOf(text)) {
            done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
            if (!done)
                GlobalFree(memory);
        }
    }
    return CloseClipboard() && done;
}

Selection copySelection(HWND owner, HWND target)
{
    Saved before;
    if (!before.save(owner))
        return {Found::held, {}};
    waitForModifiersUp();
    leaveMenu(false);
    // Copied by the program, not by another: Wine, for one, brings the X
    // clipboard in when the clipboard is opened, at a moment of its own.
    DWORD program = 0;
    GetWindowThreadProcessId(target, &program);
    const DWORD sequence = GetClipboardSequenceNumber();
    auto copied = [&] {
        if (GetClipboardSequenceNumber() == sequence)
            return false;
        DWORD copier = 0;
        HWND window = GetClipboardOwner();
        return !window || (GetWindowThreadProcessId(window, &copier) && copier == program);
    };
    press({VK_CONTROL, 'C'});
    if (!waitFor(copyWithin, copied))
        return {target && !answers(target) ? Found::noAnswer : Found::nothing, {}};

    Selection selection{Found::held, {}};
    if (open(owner)) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto *text = static_cast<const wchar_t *>(GlobalLock(data))) {
                selection = {Found::text, std::wstring(text, wcsnlen(text, GlobalSize(data) / sizeof(wchar_t)))};
                GlobalUnlock(data);
            }
        } else {
            selection.found = CountClipboardFormats() ? Found::notText : Found::nothing;
        }
        CloseClipboard();
    }
    if (!before.restore(owner))
        selection.found = Found::held;
    return selection;
}

bool paste(HWND owner, const std::wstring &text, bool afterAlt)
{
    Saved before;
    if (!before.save(owner) || !open(owner))
        return false;
    // Offered, not given: the program's reading it is the sign that the
    // user's clipboard can come back.
    EmptyClipboard();
    offered = text;
    rendered = false;
    SetClipboardData(CF_UNICODETEXT, nullptr);
    CloseClipboard();
    waitForModifiersUp();
    leaveMenu(afterAlt);
    press({VK_CONTROL, 'V'});
    waitFor(readWithin, [] { return rendered; });
    // The program reads the text while it holds the clipboard open; restore
    // opens it only after that.
    const bool restored = before.restore(owner);
    offered.clear();
    return restored;
}

void render(UINT format)
{
    if (format != CF_UNICODETEXT)
        return;
    if (HGLOBAL memory = globalOf(offered); memory && !SetClipboardData(CF_UNICODETEXT, memory))
        GlobalFree(memory);
    rendered = true;
}

} // namespace clipboard
