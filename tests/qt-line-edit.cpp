// A Qt window with one line edit, for the resident window's tests: a Qt
// program other than ours, whose selection is translated and replaced.
//   qt-line-edit TITLE
#include <QApplication>
#include <QLineEdit>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLineEdit edit;
    edit.setWindowTitle(QString::fromLocal8Bit(argv[1]));
    edit.resize(400, 40);
    edit.show();
    return app.exec();
}
