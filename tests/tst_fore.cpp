#include <QAccessible>
#include <QClipboard>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "fore.h"
#include "textbox.h"
#include "translation_cases.h"

using namespace Qt::StringLiterals;

class TestFore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void frame();
    void controls_data();
    void controls();
    void backgroundPicture();
    void stacking();
    void focusStartsOnCopyAndTabsInOrder();
    void resizeMovesNothing();
    void startsWithStartupText();
    void clickTranslates_data();
    void clickTranslates();
    void translatesLongTextWhole();
    void copy_data();
    void copy();
    void refusedCopyIsReportedAndLosesNothing();
    void pictureClickChangesNothing();
    void accessibleNames_data();
    void accessibleNames();
    void pictureFocusShows();
    void accessibleRoles_data();
    void accessibleRoles();
    void textAtTheEndOfABox_data();
    void textAtTheEndOfABox();
    void qtStringsInChinese();
    void shortcuts_data();
    void shortcuts();
    void closingEndsTheProgram();

private:
    template<typename T = QWidget>
    T *control(const char *name) const
    {
        auto *widget = m_window->findChild<T *>(QLatin1StringView(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }

    std::unique_ptr<lanyue::fore> m_window;
};

void TestFore::init()
{
    m_window = std::make_unique<lanyue::fore>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestFore::cleanup()
{
    m_window.reset();
}

void TestFore::frame()
{
    QCOMPARE(m_window->objectName(), u"fore"_s);
    QCOMPARE(m_window->windowTitle(), u"澜岳语言互译器"_s);
    QCOMPARE(m_window->size(), QSize(518, 365));
    // Drawn at the screen's density: 1036 x 730 device pixels at 2x.
    const QPixmap grabbed = m_window->grab();
    QCOMPARE(grabbed.devicePixelRatio(), m_window->devicePixelRatio());
    QCOMPARE(grabbed.size(), (QSizeF(518, 365) * m_window->devicePixelRatio()).toSize());

    const Qt::WindowFlags flags = m_window->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint)); // without it the caption bar goes too
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(m_window->minimumSize(), QSize(0, 0));
    QVERIFY(m_window->maximumSize().width() > 518); // the frame can be resized

    const QIcon icon = m_window->windowIcon();
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
}

void TestFore::controls_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("points");

    // Pixels at 96 dpi; Image1 is measured from Picture1's inner area.
    QTest::newRow("txtIn") << "txtIn"_ba << "lanyue::TextBox"_ba << QRect(40, 40, 441, 49) << QString() << 9;
    QTest::newRow("txtOut") << "txtOut"_ba << "lanyue::TextBox"_ba << QRect(40, 168, 441, 145) << QString() << 9;
    QTest::newRow("cmdTM") << "cmdTM"_ba << "QPushButton"_ba << QRect(40, 104, 129, 33) << u"天族-->魔族"_s << 15;
    QTest::newRow("cmdCopy") << "cmdCopy"_ba << "QPushButton"_ba << QRect(232, 104, 73, 33) << u"复制"_s << 15;
    QTest::newRow("cmdMT") << "cmdMT"_ba << "QPushButton"_ba << QRect(360, 104, 121, 33) << u"魔族-->天族"_s << 15;
    QTest::newRow("Label1") << "Label1"_ba << "QLabel"_ba << QRect(40, 16, 217, 25) << u"请输入翻译内容"_s << 15;
    QTest::newRow("Picture1") << "Picture1"_ba << "QFrame"_ba << QRect(0, 0, 521, 369) << QString() << 9;
    QTest::newRow("Image1") << "Image1"_ba << "QLabel"_ba << QRect(-488, 0, 1680, 1050) << QString() << 0;
}

void TestFore::controls()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, kind);
    QFETCH(QRect, rect);
    QFETCH(QString, caption);
    QFETCH(int, points);

    QWidget *widget = control(name);
    QCOMPARE(QByteArray(widget->metaObject()->className()), kind);
    const auto *parent = qobject_cast<QFrame *>(widget->parentWidget());
    const QPoint origin = parent ? parent->contentsRect().topLeft() : QPoint();
    QCOMPARE(widget->geometry().translated(-origin), rect);

    if (auto *button = qobject_cast<QPushButton *>(widget))
        QCOMPARE(button->text(), caption);
    if (auto *label = qobject_cast<QLabel *>(widget))
        QCOMPARE(label->text(), caption);

    if (points) {
        const QFont font = widget->font();
        QCOMPARE(font.family(), u"宋体"_s);
        QCOMPARE(font.pointSize(), points);
        QCOMPARE(font.weight(), QFont::Normal);
        QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
        // Linux has no "宋体": it must resolve to a Song/Ming face, not a sans fallback.
        const QString resolved = QFontInfo(font).family();
        QVERIFY2(resolved == u"AR PL UMing CN"_s || resolved == u"Noto Serif CJK SC"_s, qPrintable(resolved));
    }
}

void TestFore::backgroundPicture()
{
    auto *picture = control<QFrame>("Picture1");
    QCOMPARE(picture->frameShape(), QFrame::Panel);
    QCOMPARE(picture->frameShadow(), QFrame::Sunken);

    // Inside the panel's border the picture shows from 488 pixels right of its
    // left edge, at its natural size; on a screen of twice the density, from
    // the picture drawn at twice the size, pixel for pixel.
    const qreal ratio = m_window->devicePixelRatio();
    const int scale = ratio > 1 ? 2 : 1;
    const QImage source(scale == 2 ? u":/background@2x.jpg"_s : u":/background.jpg"_s);
    QCOMPARE(source.size(), QSize(1680, 1050) * scale);
    const QRect inner = picture->contentsRect();
    QCOMPARE(control<QLabel>("Image1")->pixmap().devicePixelRatio(), qreal(scale));
    if (ratio == scale) {
        const QImage shown = picture->grab(inner).toImage();
        for (const QPoint at : {QPoint(0, 0), QPoint(250, 180), inner.bottomRight() - inner.topLeft()}) {
            const QColor want = source.pixelColor((at + QPoint(488, 0)) * scale), got = shown.pixelColor(at * scale);
            QVERIFY2(qAbs(want.red() - got.red()) + qAbs(want.green() - got.green()) + qAbs(want.blue() - got.blue()) < 24,
                     qPrintable(u"at %1,%2: %3 instead of %4"_s.arg(at.x()).arg(at.y()).arg(got.name(), want.name())));
        }
    }
    // Nothing of the picture shows over the panel's border.
    auto *image = control<QLabel>("Image1");
    QCOMPARE(image->mask().boundingRect().translated(image->pos()), inner);
}

void TestFore::stacking()
{
    QStringList fromTop;
    const QObjectList children = m_window->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->isWidgetType() && !qobject_cast<QWidget *>(*it)->isWindow())
            fromTop << (*it)->objectName();
    QCOMPARE(fromTop, (QStringList{u"txtOut"_s, u"txtIn"_s, u"cmdTM"_s, u"cmdMT"_s, u"cmdCopy"_s,
                                   u"Label1"_s, u"Picture1"_s}));
    // Where the prompt and the input box meet, the input box is on top.
    QCOMPARE(m_window->childAt(100, 40), control("txtIn"));
    QCOMPARE(m_window->childAt(100, 30), control("Label1"));
    QCOMPARE(m_window->childAt(10, 10), control("Image1"));
}

void TestFore::focusStartsOnCopyAndTabsInOrder()
{
    QCOMPARE(QApplication::focusWidget(), control("cmdCopy"));
    QStringList visited;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, (QStringList{u"cmdMT"_s, u"cmdTM"_s, u"txtIn"_s, u"txtOut"_s, u"Picture1"_s, u"cmdCopy"_s}));
    QCOMPARE(control("Label1")->focusPolicy(), Qt::NoFocus);
}

void TestFore::resizeMovesNothing()
{
    QMap<QString, QRect> before;
    for (QWidget *widget : m_window->findChildren<QWidget *>())
        before[widget->objectName()] = widget->geometry();
    m_window->resize(900, 700);
    QTRY_COMPARE(m_window->size(), QSize(900, 700));
    for (QWidget *widget : m_window->findChildren<QWidget *>())
        QCOMPARE(widget->geometry(), before.value(widget->objectName()));
}

void TestFore::startsWithStartupText()
{
    QCOMPARE(control<lanyue::TextBox>("txtIn")->text(), u"XiNan DianXin RanShao Zhi Di LiaoChuan"_s);
    QCOMPARE(control<lanyue::TextBox>("txtOut")->text(), QString());
}

void TestFore::clickTranslates_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("output");

    // The cases every front end shares, through both buttons.
    for (const TranslationCase &row : translationCases) {
        const auto text = [](std::u16string_view view) { return QString::fromUtf16(view.data(), qsizetype(view.size())); };
        QTest::addRow("%s, Demon to Heaven", row.name) << text(row.text) << "cmdMT"_ba << text(row.demonToHeaven);
        QTest::addRow("%s, Heaven to Demon", row.name) << text(row.text) << "cmdTM"_ba << text(row.heavenToDemon);
    }
}

void TestFore::clickTranslates()
{
    QFETCH(QString, input);
    QFETCH(QByteArray, button);
    QFETCH(QString, output);

    auto *txtIn = control<lanyue::TextBox>("txtIn");
    auto *txtOut = control<lanyue::TextBox>("txtOut");
    txtOut->setText(u"earlier output"_s);
    txtIn->setText(input);
    // Twice: each click translates the input afresh, and the input never changes.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(control(button), Qt::LeftButton);
        QCOMPARE(txtOut->text(), output);
        QCOMPARE(txtIn->text(), input);
    }
}

void TestFore::translatesLongTextWhole()
{
    // A line edit's default limit is 32,767 characters; nothing may be cut.
    const QString input = u"Abc天"_s.repeated(25'000);
    auto *txtIn = control<lanyue::TextBox>("txtIn");
    txtIn->setText(input);
    QCOMPARE(txtIn->text().size(), 100'000);
    QTest::mouseClick(control("cmdMT"), Qt::LeftButton);
    QCOMPARE(control<lanyue::TextBox>("txtOut")->text(), u"vst天"_s.repeated(25'000));
}

void TestFore::copy_data()
{
    QTest::addColumn<QString>("output");
    QTest::newRow("empty output box") << QString();
    QTest::newRow("hand-edited text") << u"typed by hand 手写"_s;
    QTest::newRow("multi-line") << u"first\nsecond"_s;
}

void TestFore::copy()
{
    QFETCH(QString, output);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(u"left on the clipboard before"_s);

    control<lanyue::TextBox>("txtOut")->setText(output);
    QTest::mouseClick(control("cmdCopy"), Qt::LeftButton);

    const QMimeData *held = clipboard->mimeData();
    QVERIFY(held && held->hasText());
    QCOMPARE(held->text(), output);
    QCOMPARE(held->formats(), (QStringList{u"text/plain"_s, u"text/plain;charset=utf-8"_s}));
    QCOMPARE(held->data(u"text/plain;charset=utf-8"_s), output.toUtf8());
    QCOMPARE(control<lanyue::TextBox>("txtOut")->text(), output);
    QCOMPARE(control<lanyue::TextBox>("txtIn")->text(), u"XiNan DianXin RanShao Zhi Di LiaoChuan"_s);
    QVERIFY(!m_window->findChild<QMessageBox *>());
}

void TestFore::refusedCopyIsReportedAndLosesNothing()
{
    lanyue::fore window([](const QString &) { return false; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *txtOut = window.findChild<lanyue::TextBox *>(u"txtOut"_s);
    txtOut->setText(u"keep me"_s);

    QTest::mouseClick(window.findChild<QPushButton *>(u"cmdCopy"_s), Qt::LeftButton);

    auto *message = window.findChild<QMessageBox *>();
    QVERIFY(message);
    QTRY_VERIFY(message->isVisible());
    QCOMPARE(message->icon(), QMessageBox::Critical);
    QVERIFY2(message->text().startsWith(u"复制失败"_s), qPrintable(message->text()));
    QCOMPARE(txtOut->text(), u"keep me"_s);
    QCOMPARE(window.findChild<lanyue::TextBox *>(u"txtIn"_s)->text(), u"XiNan DianXin RanShao Zhi Di LiaoChuan"_s);

    // The window goes on working once the message is closed.
    message->accept();
    QTRY_VERIFY(!window.findChild<QMessageBox *>());
    QTest::mouseClick(window.findChild<QPushButton *>(u"cmdMT"_s), Qt::LeftButton);
    QCOMPARE(txtOut->text(), u"sdeve ydvesde ivejcvf qcd yd gdvftcpve"_s);
}

void TestFore::pictureClickChangesNothing()
{
    QSignalSpy closed(qApp, &QGuiApplication::lastWindowClosed);
    control<lanyue::TextBox>("txtOut")->setText(u"out"_s);
    QTest::mouseClick(control("Image1"), Qt::LeftButton, {}, QPoint(600, 300));
    QVERIFY(m_window->isVisible());
    QCOMPARE(closed.count(), 0);
    QCOMPARE(control<lanyue::TextBox>("txtIn")->text(), u"XiNan DianXin RanShao Zhi Di LiaoChuan"_s);
    QCOMPARE(control<lanyue::TextBox>("txtOut")->text(), u"out"_s);
}

void TestFore::accessibleNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QString>("shortcut"); // in the description and the tooltip, for buttons

    QTest::newRow("txtIn") << "txtIn"_ba << u"请输入翻译内容"_s << QString(); // the prompt above it
    QTest::newRow("txtOut") << "txtOut"_ba << u"输出框"_s << QString();
    QTest::newRow("cmdMT") << "cmdMT"_ba << u"魔族-->天族（魔族语译成天族语）"_s << u"Alt+M"_s;
    QTest::newRow("cmdTM") << "cmdTM"_ba << u"天族-->魔族（天族语译成魔族语）"_s << u"Alt+T"_s;
    QTest::newRow("cmdCopy") << "cmdCopy"_ba << u"复制译文"_s << u"Alt+C"_s;
    QTest::newRow("Label1, its caption") << "Label1"_ba << u"请输入翻译内容"_s << QString();
    QTest::newRow("Picture1") << "Picture1"_ba << u"背景图片"_s << QString();
}

void TestFore::accessibleNames()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, accessibleName);
    QFETCH(QString, shortcut);

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control(name));
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    if (!shortcut.isEmpty()) {
        const QString description = accessible->text(QAccessible::Description);
        QVERIFY2(description.endsWith(u"（"_s + shortcut + u"）"_s), qPrintable(description));
        QCOMPARE(control(name)->toolTip(), description);
    }
}

// The panel takes the focus; the picture over it shows the mark.
void TestFore::pictureFocusShows()
{
    const QRect markRow(0, 3, 518, 3);
    const QImage unfocused = m_window->grab(markRow).toImage();
    control("Picture1")->setFocus();
    QTRY_VERIFY(m_window->grab(markRow).toImage() != unfocused);
    control("cmdCopy")->setFocus();
    QTRY_COMPARE(m_window->grab(markRow).toImage(), unfocused);
}

void TestFore::accessibleRoles_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QAccessible::Role>("role");

    QTest::newRow("fore, a window") << "fore"_ba << QAccessible::Window;
    QTest::newRow("Picture1, a panel") << "Picture1"_ba << QAccessible::Pane;
    QTest::newRow("txtIn, editable text") << "txtIn"_ba << QAccessible::EditableText;
    QTest::newRow("txtOut, editable text") << "txtOut"_ba << QAccessible::EditableText;
    QTest::newRow("Label1, a label") << "Label1"_ba << QAccessible::StaticText;
}

void TestFore::accessibleRoles()
{
    QFETCH(QByteArray, name);
    QFETCH(QAccessible::Role, role);
    QWidget *widget = name == "fore" ? m_window.get() : control(name);
    QCOMPARE(QAccessible::queryAccessibleInterface(widget)->role(), role);
    // The prompt labels the input box.
    QCOMPARE(control<QLabel>("Label1")->buddy(), control("txtIn"));
}

void TestFore::textAtTheEndOfABox_data()
{
    QTest::addColumn<QAccessible::TextBoundaryType>("boundary");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");

    // Qt 6.4's own answer for a word or a sentence here never came back.
    QTest::newRow("word") << QAccessible::WordBoundary << u"LiaoChuan"_s << 29;
    QTest::newRow("sentence") << QAccessible::SentenceBoundary << u"XiNan DianXin RanShao Zhi Di LiaoChuan"_s << 0;
    QTest::newRow("line") << QAccessible::LineBoundary << u"XiNan DianXin RanShao Zhi Di LiaoChuan"_s << 0;
    QTest::newRow("character: none") << QAccessible::CharBoundary << QString() << -1;
}

// What a screen reader asks when the caret reaches the end of the text.
void TestFore::textAtTheEndOfABox()
{
    QFETCH(QAccessible::TextBoundaryType, boundary);
    QFETCH(QString, text);
    QFETCH(int, start);

    QAccessibleTextInterface *box = QAccessible::queryAccessibleInterface(control("txtIn"))->textInterface();
    QVERIFY(box);
    QCOMPARE(box->characterCount(), 38);
    for (int end : {38, -1}) { // -1 stands for the end
        int from = -2, to = -2;
        QCOMPARE(box->textAtOffset(end, boundary, &from, &to), text);
        QCOMPARE(from, start);
        QCOMPARE(to, text.isEmpty() ? -1 : 38);
    }
}

// Qt's own words in the window's language, whatever the locale.
void TestFore::qtStringsInChinese()
{
    QStringList entries;
    const std::unique_ptr<QMenu> menu(control<lanyue::TextBox>("txtIn")->createStandardContextMenu());
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            entries << action->text().section(u'\t', 0, 0).remove(QRegularExpression(u"\\(&.\\)|&"_s));
    QCOMPARE(entries, (QStringList{u"撤消"_s, u"重做"_s, u"剪切"_s, u"复制"_s, u"粘贴"_s, u"删除"_s, u"全选"_s}));
    QMessageBox box(QMessageBox::Critical, u"t"_s, u"t"_s, QMessageBox::Ok);
    QCOMPARE(box.button(QMessageBox::Ok)->text().remove(QRegularExpression(u"\\(&.\\)|&"_s)), u"确定"_s);
}

void TestFore::shortcuts_data()
{
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("clipboard");

    QTest::newRow("Alt+M: Demon to Heaven") << (Qt::ALT | Qt::Key_M) << u"vst"_s << QString();
    QTest::newRow("Alt+T: Heaven to Demon") << (Qt::ALT | Qt::Key_T) << u"svu"_s << QString();
    QTest::newRow("Alt+C: copy") << (Qt::ALT | Qt::Key_C) << u"before"_s << u"before"_s;
}

// The shortcuts work wherever the focus is, here in the input box.
void TestFore::shortcuts()
{
    QFETCH(QKeyCombination, key);
    QFETCH(QString, output);
    QFETCH(QString, clipboard);

    QGuiApplication::clipboard()->clear();
    control<lanyue::TextBox>("txtIn")->setText(u"Abc"_s);
    control<lanyue::TextBox>("txtOut")->setText(u"before"_s);
    control("txtIn")->setFocus();
    QTest::keyClick(m_window->windowHandle(), key.key(), key.keyboardModifiers());
    // A shortcut presses its button as a click would look: after a moment.
    QTRY_COMPARE(control<lanyue::TextBox>("txtOut")->text(), output);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), clipboard);
    QCOMPARE(control<QPushButton>("cmdMT")->text(), u"魔族-->天族"_s); // captions stay as they are
}

void TestFore::closingEndsTheProgram()
{
    // Qt does not count a tool window as a last window by default; this one
    // must end the program's event loop when it closes.
    QSignalSpy closed(qApp, &QGuiApplication::lastWindowClosed);
    QTimer::singleShot(0, m_window.get(), &QWidget::close);
    QTimer::singleShot(10'000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(closed.count(), 1);
}

QTEST_MAIN(TestFore)
#include "tst_fore.moc"
