// The input methods through libm17n's input API, as the m17n engines of fcitx5
// and ibus drive them, with no daemon: every printable ASCII key, small and
// capital, gives what the core makes of it (a letter is committed at once as
// its translation; a key the core leaves as it is passes to the program),
// nothing is left composing, no candidates show, and keys with Ctrl or Alt,
// editing keys and the keys of other layouts pass, but for the keys that m17n
// takes for itself (m17nsOwn below).
//   input_method_test NAME BUTTON [NAME BUTTON]...
// reads the input methods from $M17NDIR, the build's m17n folder.

#include "translator_of.h"

#include <m17n.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

namespace {

int passed = 0, failed = 0;

// The keys that m17n handles in every input method, which the files cannot let
// pass (docs/linux-desktops.md), and how they come out. Written down so that
// a change in m17n shows.
const std::map<std::string, std::string> m17nsOwn = {
    // Its Unicode input method, a fallback for keys no input method takes:
    // Ctrl+U begins a character code.
    {"C-u", "takes the key, composing U+"},
    {"C-U", "takes the key, composing U+"},
    // "/" begins a symbol in its other fallback, lsymbol ("//" typed one "/"):
    // the input methods commit it at once instead.
    {"/", "commits /"},
};

void check(const std::string &name, const std::string &expected, const std::string &actual)
{
    if (expected == actual) {
        ++passed;
        return;
    }
    ++failed;
    std::printf("FAIL!  : %s\n   expected: %s\n   actual  : %s\n", name.c_str(), expected.c_str(), actual.c_str());
}

std::string utf8(MText *text)
{
    std::string bytes(std::size_t(mtext_len(text)) * 4 + 1, '\0');
    const int length =
        mconv_encode_buffer(Mcoding_utf_8, text, reinterpret_cast<unsigned char *>(bytes.data()), int(bytes.size()));
    bytes.resize(std::size_t(length < 0 ? 0 : length));
    return bytes;
}

std::string utf8(char32_t c)
{
    MText *text = mtext();
    mtext_cat_char(text, int(c));
    std::string bytes = utf8(text);
    m17n_object_unref(text);
    return bytes;
}

// What the program receives for a key, and what the input method shows after
// it: "passes", "commits TEXT" or "takes the key", then anything composing or
// offered. Nothing is left composing for the next key.
std::string press(MInputContext *context, const std::string &key)
{
    const MSymbol symbol = msymbol(key.c_str());
    MText *committed = mtext();
    std::string outcome;
    if (minput_filter(context, symbol, nullptr))
        outcome = "takes the key";
    else if (minput_lookup(context, symbol, nullptr, committed) < 0)
        outcome = "passes";
    else
        outcome = mtext_len(committed) > 0 ? "commits " + utf8(committed) : "takes the key";
    m17n_object_unref(committed);
    if (context->preedit && mtext_len(context->preedit) > 0)
        outcome += ", composing " + utf8(context->preedit);
    if (context->candidate_list)
        outcome += ", with candidates";
    // What is left composing is committed, and dropped: m17n cannot reset a
    // context whose fallback input method is at work (it crashes).
    minput_filter(context, Mnil, nullptr);
    committed = mtext();
    minput_lookup(context, Mnil, nullptr, committed);
    m17n_object_unref(committed);
    return outcome;
}

// What a key is expected to give: m17n's own way where it has one, else OUTCOME.
std::string expected(const std::string &key, const std::string &outcome)
{
    const auto own = m17nsOwn.find(key);
    return own != m17nsOwn.end() ? own->second : outcome;
}

void checkInputMethod(const char *name, const lanyue::design::Control &button)
{
    const std::string method = name;
    MInputMethod *inputMethod = minput_open_im(msymbol("zh"), msymbol(name), nullptr);
    check(method + ": opens", "opened", inputMethod ? "opened" : "not found");
    if (!inputMethod)
        return;

    // The title the frameworks show is the button's caption; the icon and the
    // file are the build's.
    MPlist *titleIcon = minput_get_title_icon(msymbol("zh"), msymbol(name));
    check(method + ": title", std::string(button.caption), utf8(static_cast<MText *>(mplist_value(titleIcon))));
    MPlist *icon = mplist_next(titleIcon);
    check(method + ": icon, from the build's folder",
          std::string(std::getenv("M17NDIR")) + "/icons/zh-" + method + ".png",
          icon && mplist_key(icon) == Mtext ? utf8(static_cast<MText *>(mplist_value(icon))) : "none");
    m17n_object_unref(titleIcon);

    MInputContext *context = minput_create_ic(inputMethod, nullptr);
    const lanyue::Translator &translator = lanyue::design::translatorOf(button);
    for (char c = ' '; c <= '~'; ++c) {
        const char32_t translated = translator.translate(char32_t(c));
        const std::string key(1, c);
        check(method + ": key '" + key + "'",
              expected(key, translated == char32_t(c) ? "passes" : "commits " + utf8(translated)), press(context, key));
        for (std::string_view modifier : {"C-", "A-", "C-A-"})
            check(method + ": key " + std::string(modifier) + c, expected(std::string(modifier) + c, "passes"),
                  press(context, std::string(modifier) + c));
    }
    // Editing keys, alone and with Alt (Alt+Return reloads an m17n input
    // method unless the method binds the command elsewhere), and letters of
    // other layouts, which the tables do not hold.
    for (const char *key : {"BackSpace", "Delete", "Return", "A-Return", "M-Return", "Tab", "Escape", "Left", "Home",
                            "F1", "Cyrillic_a", "Greek_alpha", "eacute"})
        check(method + ": key " + key, expected(key, "passes"), press(context, key));
    minput_destroy_ic(context);
    minput_close_im(inputMethod);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3 || argc % 2 == 0 || !std::getenv("M17NDIR")) {
        std::fprintf(stderr, "usage: M17NDIR=FOLDER input_method_test NAME BUTTON [NAME BUTTON]...\n");
        return 2;
    }
    M17N_INIT();
    for (int i = 1; i < argc; i += 2) {
        const lanyue::design::Control *button = nullptr;
        for (const auto &control : lanyue::design::controls)
            if (control.name == argv[i + 1])
                button = &control;
        check(std::string(argv[i]) + ": its button is in the design", argv[i + 1], button ? argv[i + 1] : "none");
        if (button)
            checkInputMethod(argv[i], *button);
    }
    M17N_FINI();
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
