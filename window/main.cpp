/*
 * Starts the Qt application, records its name, organization and version, then shows the main
 * window and runs the event loop.
 */
#include <QApplication>

#include "fore.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lanyue"));
    QApplication::setOrganizationName(QStringLiteral("蓼川"));
    QApplication::setApplicationVersion(QStringLiteral(LANYUE_VERSION));

    lanyue::fore window;
    window.show();
    // Blocks until the event loop ends; its exit code becomes the process's.
    return app.exec();
}
