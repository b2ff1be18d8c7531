#include <QApplication>

#include <cstdio>
#include <future>

#ifdef LANYUE_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include "design.h"
#include "fore.h"
#ifdef LANYUE_HAVE_XCB
#include "resident.h"
#include "x11clipboard.h"

#include <optional>
#endif

int main(int argc, char *argv[])
{
#ifdef LANYUE_HAVE_FONTCONFIG
    // Fontconfig reads its configuration on first use, some 6 ms; the window
    // needs it as soon as it builds its text boxes. Reading it on another
    // thread while Qt connects to the display hides that time. Without a
    // thread to spare it is read here.
    auto fontConfiguration = std::async(std::launch::async | std::launch::deferred, FcInit);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lanyue"));
    QApplication::setOrganizationName(QStringLiteral("蓼川"));
    QApplication::setApplicationVersion(QStringLiteral(LANYUE_VERSION));
    // The desktop entry's name: the app id by which a Wayland compositor
    // finds the program's name and icon. (X11 desktops match the window's
    // class, lanyue, through the entry's StartupWMClass.)
    QGuiApplication::setDesktopFileName(QStringLiteral("cn.liaochuan.lanyue"));
#ifdef LANYUE_HAVE_FONTCONFIG
    fontConfiguration.wait();
#endif

#ifdef LANYUE_HAVE_XCB
    // On X11, requests for forms of the clipboard the program does not offer
    // are refused rather than answered with nothing.
    std::optional<lanyue::RefuseUnofferedForms> refuseUnoffered;
    if (auto *x11 = app.nativeInterface<QNativeInterface::QX11Application>()) {
        refuseUnoffered.emplace(x11->connection());
        app.installNativeEventFilter(&*refuseUnoffered);
    }
#endif

#ifdef LANYUE_HAVE_XCB
    // lanyue --panel mt|tm: the panel on the clipboard's text, for a key of
    // the desktop's own settings; lanyue --resident: the window kept in the
    // notification area, with a global key per direction.
    const QStringList arguments = app.arguments();
    if (arguments.size() >= 2 && arguments[1] == u"--panel") {
        if (arguments.size() == 3)
            for (const lanyue::design::Control &row : lanyue::design::controls)
                if (row.action == lanyue::design::Action::translate
                    && arguments[2] == QString::fromUtf8(row.name.substr(3)).toLower()) {
                    lanyue::showPanelOnClipboard(row);
                    return app.exec();
                }
        // Bound to a key, a mistyped command must not open the window
        // instead: it says what is wrong where the desktop logs it.
        const QString wrong = arguments.size() == 3 ? QStringLiteral("未知的翻译方向 “%1”").arg(arguments[2])
                                                    : QStringLiteral("--panel 后面须是一个翻译方向");
        std::fputs(qUtf8Printable(QStringLiteral("lanyue：%1\n用法：lanyue --panel mt|tm\n").arg(wrong)), stderr);
        return 2;
    }
    const bool resident = arguments.contains(u"--resident");
#endif

    lanyue::fore window;
#ifdef LANYUE_HAVE_XCB
    std::optional<lanyue::Resident> kept;
    if (resident)
        kept.emplace(&window, lanyue::X11Desktop::connect(&app));
    else
#endif
        window.show();
    return app.exec();
}
