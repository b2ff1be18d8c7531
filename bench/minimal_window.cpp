// Baselines for the window's start: a plain Qt window of the same size, or,
// with the argument "text", the same with one line of Chinese in a Song face:
// the least any window showing Chinese text pays for fonts.

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(518, 365);
    if (argc > 1 && QByteArray(argv[1]) == "text") {
        auto *label = new QLabel(QStringLiteral("请输入翻译内容"), &window);
        label->setFont(QFont(QStringLiteral("AR PL UMing CN"), 15));
        label->setGeometry(40, 16, 217, 25);
    }
    window.show();
    return app.exec();
}
