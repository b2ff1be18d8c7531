/*
 * Shows the lanyue::fore window and checks it against the tables in design.h: frame, controls,
 * fonts, stacking, tab order, buttons, clipboard, accessibility, Qt's Chinese strings, shortcuts
 * and quitting. init builds and shows a fresh window before each test and waits until it is
 * active; cleanup destroys it, so no test sees another's window. Most expected values come from
 * lanyue::design::controls, one data row or loop step per design row, and control() finds a child
 * by its object name. The clipboard is the state tests share, and each test that reads it sets or
 * clears it first. refusedCopyIsReportedAndLosesNothing builds a second window of its own with a
 * copy function that always fails.
 */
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

#include "design.h"
#include "fore.h"
#include "textbox.h"
#include "translation_cases.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString fromUtf8(std::string_view text)
{
    // The size is passed explicitly, so the view need not end in a null byte.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QByteArray nameOf(lanyue::design::Id id)
{
    // controls is indexed by the Id's numeric value, so each row's position in the table must
    // equal its own Id.
    const std::string_view name = lanyue::design::controls[std::size_t(id)].name;
    return QByteArray(name.data(), qsizetype(name.size()));
}

} // namespace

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
    void focusStartsWhereTheDesignSaysAndTabsInOrder();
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
    // findChild searches the whole tree, so an Image inside its panel is found as well. A missing
    // name stops the whole program with qFatal, so callers never get null.
    template <typename T = QWidget> T *control(const QByteArray &name) const
    {
        auto *widget = m_window->findChild<T *>(QLatin1StringView(name));
        if (!widget)
            qFatal("no control %s", name.constData());
        return widget;
    }

    // Replaced in init and released in cleanup; each test therefore starts from a newly built
    // window.
    std::unique_ptr<lanyue::fore> m_window;
};

void TestFore::init()
{
    m_window = std::make_unique<lanyue::fore>();
    m_window->show();
    // The window must be active, so that focus and key tests find the focus inside it.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestFore::cleanup()
{
    m_window.reset();
}

void TestFore::frame()
{
    QCOMPARE(m_window->objectName(), u"fore"_s);
    QCOMPARE(m_window->windowTitle(), fromUtf8(lanyue::design::title));
    // 7770 x 5475 twips, at 15 twips to the pixel.
    QCOMPARE(m_window->size(), QSize(518, 365));
    // Drawn at the screen's density: 1036 x 730 device pixels at 2x.
    const QPixmap grabbed = m_window->grab();
    QCOMPARE(grabbed.devicePixelRatio(), m_window->devicePixelRatio());
    QCOMPARE(grabbed.size(), (QSizeF(518, 365) * m_window->devicePixelRatio()).toSize());

    const Qt::WindowFlags flags = m_window->windowFlags();
    // WindowType_Mask keeps only the window-type bits, so the hint flags tested next do not
    // disturb the comparison.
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
    // The icon must offer exactly one size, 16 by 16.
    QCOMPARE(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
}

void TestFore::controls_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("points");

    // Every row of the design, in pixels at 96 dpi; an Image is measured from
    // its panel's inner area.
    using lanyue::design::Kind;
    // Image and Label both map to QLabel. The empty fallback names no class, so a row of an
    // unknown kind fails.
    const auto className = [](Kind kind) {
        switch (kind) {
        case Kind::PicturePanel: return "QFrame"_ba;
        case Kind::Image: return "QLabel"_ba;
        case Kind::Label: return "QLabel"_ba;
        case Kind::Button: return "QPushButton"_ba;
        case Kind::TextBox: return "lanyue::TextBox"_ba;
        }
        return QByteArray();
    };
    // Integer division: for example 7770 / 15 gives 518, and a remainder would be dropped.
    const auto pixels = [](int twips) { return twips / lanyue::design::twipsPerPixel; };
    for (const lanyue::design::Control &row : lanyue::design::controls)
        QTest::newRow(nameOf(row.id).constData())
            << nameOf(row.id) << className(row.kind)
            << QRect(pixels(row.left), pixels(row.top), pixels(row.width), pixels(row.height)) << fromUtf8(row.caption)
            << row.points;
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
    // Only a child whose parent is a QFrame is measured from that frame's inner area. Any other
    // keeps its geometry as it is, with origin (0, 0).
    const QPoint origin = parent ? parent->contentsRect().topLeft() : QPoint();
    QCOMPARE(widget->geometry().translated(-origin), rect);

    if (auto *button = qobject_cast<QPushButton *>(widget))
        QCOMPARE(button->text(), caption);
    if (auto *label = qobject_cast<QLabel *>(widget))
        QCOMPARE(label->text(), caption);

    // A row with zero points skips every font check.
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

    // Inside the panel's border the picture shows from where the design puts
    // its left edge (488 pixels to the left), at its natural size; on a screen
    // of twice the density, from the picture drawn at twice the size, pixel for
    // pixel.
    const lanyue::design::Control &placed = lanyue::design::controls[std::size_t(lanyue::design::Id::Image1)];
    // A point at in the panel's inner area shows the source pixel at at + offset, multiplied by
    // scale for the @2x picture.
    const QPoint offset(-placed.left / lanyue::design::twipsPerPixel, -placed.top / lanyue::design::twipsPerPixel);
    const qreal ratio = m_window->devicePixelRatio();
    const int scale = ratio > 1 ? 2 : 1;
    // A ratio above 1 picks the @2x resource. Pixels are compared only when the ratio is exactly 1
    // or 2, so a ratio such as 1.5 checks only the sizes and the mask.
    const QImage source(scale == 2 ? u":/background@2x.jpg"_s : u":/background.jpg"_s);
    QCOMPARE(source.size(), QSize(lanyue::design::pictureWidth, lanyue::design::pictureHeight) * scale);
    const QRect inner = picture->contentsRect();
    QCOMPARE(control<QLabel>("Image1")->pixmap().devicePixelRatio(), qreal(scale));
    if (ratio == scale) {
        const QImage shown = picture->grab(inner).toImage();
        // The three samples are the inner area's top-left, a point inside it and its bottom-right
        // corner.
        for (const QPoint at : {QPoint(0, 0), QPoint(250, 180), inner.bottomRight() - inner.topLeft()}) {
            const QColor want = source.pixelColor((at + offset) * scale), got = shown.pixelColor(at * scale);
            // The summed difference of the three channels must stay under 24, which allows small
            // colour differences in the drawn picture.
            QVERIFY2(qAbs(want.red() - got.red()) + qAbs(want.green() - got.green()) + qAbs(want.blue() - got.blue())
                         < 24,
                     qPrintable(u"at %1,%2: %3 instead of %4"_s.arg(at.x()).arg(at.y()).arg(got.name(), want.name())));
        }
    }
    // Nothing of the picture shows over the panel's border.
    auto *image = control<QLabel>("Image1");
    // The Image's mask, moved into panel coordinates, must cover exactly the inner area and
    // nothing of the border.
    QCOMPARE(image->mask().boundingRect().translated(image->pos()), inner);
}

void TestFore::stacking()
{
    QStringList fromTop;
    // children() lists widgets back to front, and a raised widget moves to the end, so walking it
    // in reverse gives the order from the top.
    const QObjectList children = m_window->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->isWidgetType() && !qobject_cast<QWidget *>(*it)->isWindow())
            fromTop << (*it)->objectName();
    // The design's rows run from the bottom; an Image lies inside its panel.
    QStringList designFromTop;
    for (const lanyue::design::Control &row : lanyue::design::controls)
        if (row.kind != lanyue::design::Kind::Image)
            designFromTop.prepend(fromUtf8(row.name));
    QCOMPARE(fromTop, designFromTop);
    // Where the prompt and the input box meet, the input box is on top.
    QCOMPARE(m_window->childAt(100, 40), control("txtIn"));
    QCOMPARE(m_window->childAt(100, 30), control("Label1"));
    // childAt returns the deepest child, so a point inside the panel finds the Image rather than
    // Picture1.
    QCOMPARE(m_window->childAt(10, 10), control("Image1"));
}

void TestFore::focusStartsWhereTheDesignSaysAndTabsInOrder()
{
    QCOMPARE(QApplication::focusWidget(), control(nameOf(lanyue::design::firstFocus)));
    // Tab goes through the controls by their Tab index, round to the first;
    // a label never takes the focus, whatever its index.
    std::vector<std::pair<int, QString>> order;
    for (const lanyue::design::Control &row : lanyue::design::controls) {
        if (row.kind == lanyue::design::Kind::Label)
            QCOMPARE(control(nameOf(row.id))->focusPolicy(), Qt::NoFocus);
        else if (row.tabIndex >= 0)
            order.emplace_back(row.tabIndex, fromUtf8(row.name));
    }
    // Sorting the pairs orders by tab index, and the name breaks ties.
    std::ranges::sort(order);
    QStringList cycle;
    for (const auto &[tabIndex, name] : order)
        cycle << name;
    const qsizetype first = cycle.indexOf(QString::fromLatin1(nameOf(lanyue::design::firstFocus)));
    QVERIFY(first >= 0);
    // The cycle begins just after the first focus and wraps round, ending back on it. For [A, B,
    // C] with B first, the expected visits are [C, A, B].
    const QStringList expected = cycle.mid(first + 1) + cycle.mid(0, first + 1);

    QStringList visited;
    // Pressing Tab once for each control in the cycle visits each of them once.
    for (qsizetype i = 0; i < cycle.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, expected);
}

void TestFore::resizeMovesNothing()
{
    QMap<QString, QRect> before;
    for (QWidget *widget : m_window->findChildren<QWidget *>())
        before[widget->objectName()] = widget->geometry();
    m_window->resize(900, 700);
    // The window system applies the resize later, so QTRY_COMPARE waits for it.
    QTRY_COMPARE(m_window->size(), QSize(900, 700));
    for (QWidget *widget : m_window->findChildren<QWidget *>())
        QCOMPARE(widget->geometry(), before.value(widget->objectName()));
}

void TestFore::startsWithStartupText()
{
    // Only the design's startupBox starts with startupText; every other text box starts empty.
    for (const lanyue::design::Control &row : lanyue::design::controls)
        if (row.kind == lanyue::design::Kind::TextBox)
            QCOMPARE(control<lanyue::TextBox>(nameOf(row.id))->text(),
                     row.id == lanyue::design::startupBox ? fromUtf8(lanyue::design::startupText) : QString());
}

void TestFore::clickTranslates_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("output");

    // The cases every front end shares, through each button that translates,
    // by the core's table the design gives it.
    for (const lanyue::design::Control &button : lanyue::design::controls) {
        if (button.action != lanyue::design::Action::translate)
            continue;
        // Each translating button must use one of the two tables, since the expected column is
        // chosen by table.
        QVERIFY(button.table == lanyue::tblMT || button.table == lanyue::tblTM);
        for (const TranslationCase &row : translationCases) {
            const auto text = [](std::u16string_view view) {
                return QString::fromUtf16(view.data(), qsizetype(view.size()));
            };
            QTest::addRow("%s, %s", row.name, nameOf(button.id).constData())
                << text(row.text) << nameOf(button.id)
                << text(button.table == lanyue::tblMT ? row.demonToHeaven : row.heavenToDemon);
        }
    }
}

void TestFore::clickTranslates()
{
    QFETCH(QString, input);
    QFETCH(QByteArray, button);
    QFETCH(QString, output);

    auto *txtIn = control<lanyue::TextBox>("txtIn");
    auto *txtOut = control<lanyue::TextBox>("txtOut");
    // txtOut is filled first, so a click that wrote nothing would leave "earlier output" and fail.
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
    // Each "Abc" becomes "vst" and the Chinese character passes through unchanged, so the output
    // is just as long as the input.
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
    // The clipboard is filled first, so text left over from earlier cannot pass the check.
    clipboard->setText(u"left on the clipboard before"_s);

    control<lanyue::TextBox>("txtOut")->setText(output);
    QTest::mouseClick(control("cmdCopy"), Qt::LeftButton);

    const QMimeData *held = clipboard->mimeData();
    QVERIFY(held && held->hasText());
    QCOMPARE(held->text(), output);
    // The clipboard must offer exactly plain text and UTF-8 plain text, in that order, and the
    // UTF-8 bytes must match the box.
    QCOMPARE(held->formats(), (QStringList{u"text/plain"_s, u"text/plain;charset=utf-8"_s}));
    QCOMPARE(held->data(u"text/plain;charset=utf-8"_s), output.toUtf8());
    QCOMPARE(control<lanyue::TextBox>("txtOut")->text(), output);
    QCOMPARE(control<lanyue::TextBox>("txtIn")->text(), fromUtf8(lanyue::design::startupText));
    // A copy that succeeds shows no message box.
    QVERIFY(!m_window->findChild<QMessageBox *>());
}

void TestFore::refusedCopyIsReportedAndLosesNothing()
{
    // The constructor's argument takes the text to copy and reports success. This one always
    // returns false, so every copy is refused.
    lanyue::fore window([](const QString &) { return false; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *txtOut = window.findChild<lanyue::TextBox *>(u"txtOut"_s);
    txtOut->setText(u"keep me"_s);

    QTest::mouseClick(window.findChild<QPushButton *>(u"cmdCopy"_s), Qt::LeftButton);

    auto *message = window.findChild<QMessageBox *>();
    QVERIFY(message);
    // The message may appear only after the click returns, so the test waits until it is visible.
    QTRY_VERIFY(message->isVisible());
    QCOMPARE(message->icon(), QMessageBox::Critical);
    QCOMPARE(message->text(), fromUtf8(lanyue::design::copyFailed));
    QVERIFY(message->text().startsWith(u"复制失败"_s)); // in the user's language
    QCOMPARE(txtOut->text(), u"keep me"_s);
    QCOMPARE(window.findChild<lanyue::TextBox *>(u"txtIn"_s)->text(), fromUtf8(lanyue::design::startupText));

    // The window goes on working once the message is closed.
    message->accept();
    // The message box goes away as a child once it is accepted, so the window is left without it.
    QTRY_VERIFY(!window.findChild<QMessageBox *>());
    QTest::mouseClick(window.findChild<QPushButton *>(u"cmdMT"_s), Qt::LeftButton);
    // cmdMT turns the start-up text still in txtIn into this output, which proves the window still
    // translates after the message.
    QCOMPARE(txtOut->text(), u"sdeve ydvesde ivejcvf qcd yd gdvftcpve"_s);
}

void TestFore::pictureClickChangesNothing()
{
    QSignalSpy closed(qApp, &QGuiApplication::lastWindowClosed);
    control<lanyue::TextBox>("txtOut")->setText(u"out"_s);
    // The point is given in Image1's own coordinates, and the lastWindowClosed spy shows the click
    // closed nothing.
    QTest::mouseClick(control("Image1"), Qt::LeftButton, {}, QPoint(600, 300));
    QVERIFY(m_window->isVisible());
    QCOMPARE(closed.count(), 0);
    QCOMPARE(control<lanyue::TextBox>("txtIn")->text(), fromUtf8(lanyue::design::startupText));
    QCOMPARE(control<lanyue::TextBox>("txtOut")->text(), u"out"_s);
}

void TestFore::accessibleNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QString>("shortcut"); // at the end of the description

    QTest::addColumn<QString>("description"); // and the tooltip

    // Rows exist only for controls with an accessible name. The shortcut is "Alt+" and the access
    // key, or empty when there is none.
    for (const lanyue::design::Control &row : lanyue::design::controls)
        if (!row.accessibleName.empty())
            QTest::newRow(nameOf(row.id).constData())
                << nameOf(row.id) << fromUtf8(row.accessibleName)
                << (row.accessKey ? u"Alt+"_s + QChar::fromLatin1(row.accessKey) : QString()) << fromUtf8(row.tooltip);
}

void TestFore::accessibleNames()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, accessibleName);
    QFETCH(QString, shortcut);
    QFETCH(QString, description);

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control(name));
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    QCOMPARE(accessible->text(QAccessible::Description), description);
    QCOMPARE(control(name)->toolTip(), description);
    if (!shortcut.isEmpty())
        QVERIFY2(description.endsWith(u"（"_s + shortcut + u"）"_s), qPrintable(description));
}

// The panel takes the focus; the picture over it shows the mark.
void TestFore::pictureFocusShows()
{
    // A strip 3 pixels high, starting 3 pixels down and running the window's full width.
    const QRect markRow(0, 3, 518, 3);
    const QImage unfocused = m_window->grab(markRow).toImage();
    control("Picture1")->setFocus();
    // Repainting happens later, so both checks wait. Moving the focus away must restore the strip
    // exactly.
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
    // The form itself is not its own child, which control() searches, so "fore" is taken from
    // m_window.
    QWidget *widget = name == "fore" ? m_window.get() : control(name);
    QCOMPARE(QAccessible::queryAccessibleInterface(widget)->role(), role);
    // Each label names its text box.
    for (const lanyue::design::Control &row : lanyue::design::controls)
        if (row.labelFor)
            QCOMPARE(control<QLabel>(nameOf(row.id))->buddy(), control(nameOf(*row.labelFor)));
}

void TestFore::textAtTheEndOfABox_data()
{
    QTest::addColumn<QAccessible::TextBoundaryType>("boundary");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");

    // Qt 6.4's own answer for a word or a sentence here never came back.
    QTest::newRow("word") << QAccessible::WordBoundary << u"LiaoChuan"_s << 29;
    QTest::newRow("sentence") << QAccessible::SentenceBoundary << fromUtf8(lanyue::design::startupText) << 0;
    QTest::newRow("line") << QAccessible::LineBoundary << fromUtf8(lanyue::design::startupText) << 0;
    // At the end no character follows, so the answer is empty and both bounds are -1.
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
    // The start-up text must be 38 units long for the offsets in the data to hold.
    QCOMPARE(box->characterCount(), 38);
    for (int end : {38, -1}) { // -1 stands for the end
        // -2 is preset so that an output the call leaves untouched is caught.
        int from = -2, to = -2;
        QCOMPARE(box->textAtOffset(end, boundary, &from, &to), text);
        QCOMPARE(from, start);
        // A non-empty answer must end at 38; an empty one must give -1.
        QCOMPARE(to, text.isEmpty() ? -1 : 38);
    }
}

// Qt's own words in the window's language, whatever the locale.
void TestFore::qtStringsInChinese()
{
    QStringList entries;
    const std::unique_ptr<QMenu> menu(control<lanyue::TextBox>("txtIn")->createStandardContextMenu());
    // Each entry keeps the text before the tab, which drops the shortcut. The regular expression
    // then removes a "(&X)" mnemonic group or a bare "&".
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            entries << action->text().section(u'\t', 0, 0).remove(QRegularExpression(u"\\(&.\\)|&"_s));
    QCOMPARE(entries, (QStringList{u"撤消"_s, u"重做"_s, u"剪切"_s, u"复制"_s, u"粘贴"_s, u"删除"_s, u"全选"_s}));
    QMessageBox box(QMessageBox::Critical, u"t"_s, u"t"_s, QMessageBox::Ok);
    // The OK button's text is cleaned the same way before it is compared.
    QCOMPARE(box.button(QMessageBox::Ok)->text().remove(QRegularExpression(u"\\(&.\\)|&"_s)), u"确定"_s);
}

void TestFore::shortcuts_data()
{
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("clipboard");

    // From "Abc" Alt+M gives "vst" and Alt+T gives "svu". Alt+C leaves the output at "before" and
    // copies it.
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

    // The clipboard is cleared, so the translating rows expect it to stay empty.
    QGuiApplication::clipboard()->clear();
    control<lanyue::TextBox>("txtIn")->setText(u"Abc"_s);
    control<lanyue::TextBox>("txtOut")->setText(u"before"_s);
    control("txtIn")->setFocus();
    // The key goes to the window handle, so it passes through Qt's shortcut handling before any
    // widget sees it.
    QTest::keyClick(m_window->windowHandle(), key.key(), key.keyboardModifiers());
    // A shortcut presses its button as a click would look: after a moment.
    QTRY_COMPARE(control<lanyue::TextBox>("txtOut")->text(), output);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), clipboard);
    // The shortcut must leave the button's caption untouched.
    QCOMPARE(control<QPushButton>("cmdMT")->text(), u"魔族-->天族"_s); // captions stay as they are
}

void TestFore::closingEndsTheProgram()
{
    // Qt does not count a tool window as a last window by default; this one
    // must end the program's event loop when it closes.
    QSignalSpy closed(qApp, &QGuiApplication::lastWindowClosed);
    // The close is queued with a zero delay, so it runs inside the exec below.
    QTimer::singleShot(0, m_window.get(), &QWidget::close);
    // If the loop is still running after 10 seconds, exit(1) ends it, so the test fails rather
    // than hanging.
    QTimer::singleShot(10'000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    // Closing must emit lastWindowClosed exactly once.
    QCOMPARE(closed.count(), 1);
}

QTEST_MAIN(TestFore)
#include "tst_fore.moc"
