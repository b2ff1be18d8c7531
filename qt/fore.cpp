#include "fore.h"

#include "accessible.h"
#include "design.h"
#include "textbox.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTranslator>

#include <algorithm>
#include <future>
#include <span>

using namespace Qt::StringLiterals;

namespace lanyue {

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

int pixels(int twips)
{
    return twips / design::twipsPerPixel;
}

} // namespace

namespace {

// A copied text, also offered as UTF-8 under the name that some programs ask
// for by name. The UTF-8 is made when asked for, so that a long text is not
// held twice for as long as it stays on the clipboard.
class CopiedText : public QMimeData
{
public:
    explicit CopiedText(const QString &text) { setText(text); }

    bool hasFormat(const QString &format) const override
    {
        return format == utf8Text || QMimeData::hasFormat(format);
    }
    QStringList formats() const override { return QMimeData::formats() << utf8Text; }

protected:
    QVariant retrieveData(const QString &format, QMetaType type) const override
    {
        // Made from the plain text as stored; text() would ask for this
        // form first and come back here.
        if (format == utf8Text)
            return QMimeData::retrieveData(u"text/plain"_s, QMetaType::fromType<QString>()).toString().toUtf8();
        return QMimeData::retrieveData(format, type);
    }

private:
    static inline const QString utf8Text = u"text/plain;charset=utf-8"_s;
};

} // namespace

bool putOnSystemClipboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(new CopiedText(text));
    // The window system may refuse the clipboard, or another program may take
    // it at once; only reading it back tells.
    const QMimeData *held = clipboard->mimeData();
    return held && held->hasText() && held->text() == text;
}

fore::fore(ClipboardWriter putOnClipboard)
    : m_putOnClipboard(putOnClipboard)
{
    setObjectName(u"fore"_s);
    // Once for the program, before a screen reader asks about any control.
    static const bool accessibleInstalled = (QAccessible::installFactory(accessibleInterface), true);
    Q_UNUSED(accessibleInstalled);
    // Qt's own words (the text boxes' menu, the message box's button) in the
    // window's language, whatever the user's locale.
    static QTranslator qtStrings;
    static const bool qtStringsInstalled =
        qtStrings.load(QLocale(QLocale::Chinese, QLocale::China), u"qtbase"_s, u"_"_s,
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(&qtStrings);
    Q_UNUSED(qtStringsInstalled);
    // "宋体" is the platform's Chinese serif face on Windows; elsewhere the
    // nearest Song/Ming faces stand in for it.
    QFont::insertSubstitutions(fromUtf8(design::fontFace), {u"AR PL UMing CN"_s, u"Noto Serif CJK SC"_s});
    setWindowTitle(fromUtf8(design::title));
    // A tool window: a small caption bar with the title and a close button only.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Qt does not count tool windows when deciding whether the last window has
    // closed; this one is the program, so closing it ends the program.
    setAttribute(Qt::WA_QuitOnClose);
    // Seen only where the window is enlarged beyond the picture panel.
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, windowPalette.color(QPalette::Highlight));
    setPalette(windowPalette);
    setAutoFillBackground(true);
    resize(pixels(design::clientWidth), pixels(design::clientHeight));

    // One pass over the design, bottom to top, so each control is drawn over
    // the ones before it.
    std::vector<std::pair<int, QWidget *>> tabOrder;
    for (const design::Control &row : design::controls) {
        QWidget *widget = nullptr;
        switch (row.id) {
        case design::Id::Picture1: widget = Picture1 = new QFrame(this); break;
        case design::Id::Image1: widget = Image1 = new QLabel(Picture1); break;
        case design::Id::Label1: widget = Label1 = new QLabel(this); break;
        case design::Id::cmdCopy: widget = cmdCopy = new QPushButton(this); break;
        case design::Id::cmdMT: widget = cmdMT = new QPushButton(this); break;
        case design::Id::cmdTM: widget = cmdTM = new QPushButton(this); break;
        case design::Id::txtIn: widget = txtIn = new TextBox(this); break;
        case design::Id::txtOut: widget = txtOut = new TextBox(this); break;
        }
        widget->setObjectName(fromUtf8(row.name));
        widget->setGeometry(pixels(row.left), pixels(row.top), pixels(row.width), pixels(row.height));
        if (row.points)
            widget->setFont(QFont(fromUtf8(design::fontFace), row.points, QFont::Normal));
        widget->setAccessibleName(fromUtf8(row.accessibleName));
        if (!row.description.empty())
            widget->setAccessibleDescription(fromUtf8(row.description));
        if (auto *label = qobject_cast<QLabel *>(widget))
            label->setText(fromUtf8(row.caption));
        if (auto *button = qobject_cast<QPushButton *>(widget)) {
            button->setText(fromUtf8(row.caption));
            const QKeyCombination key(Qt::ALT, Qt::Key(Qt::Key_A + (row.accessKey - 'A')));
            button->setShortcut(key);
            button->setToolTip(u"%1（%2）"_s.arg(fromUtf8(row.description),
                                                QKeySequence(key).toString(QKeySequence::NativeText)));
            button->setAccessibleDescription(button->toolTip());
        }
        if (row.tabIndex >= 0)
            tabOrder.emplace_back(row.tabIndex, widget);
    }
    std::ranges::sort(tabOrder);
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);

    Picture1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Picture1->setLineWidth(2);
    Picture1->setFocusPolicy(Qt::StrongFocus);
    // The picture covers all of the panel that shows, so the panel's focus
    // mark is drawn over the picture.
    Image1->installEventFilter(this);
    // The prompt is the input box's label, for screen readers too.
    Label1->setBuddy(txtIn);

    const QRect inner = Picture1->contentsRect();
    Image1->move(Image1->pos() + inner.topLeft());
    // The panel clips the picture to its inner area, inside the panel's border,
    // and only that part is decoded: the whole picture would cost 7 MB and a
    // good part of the start-up time for pixels nobody sees.
    const QRect shown = inner.translated(-Image1->pos());
    Image1->setMask(shown);
    // On a screen of high density the picture drawn at twice the size keeps
    // it sharp. It is decoded on another thread while the text boxes load
    // their fonts, or later here if no thread can be started.
    const int scale = devicePixelRatio() > 1 ? 2 : 1;
    std::future<QImage> decoded = std::async(std::launch::async | std::launch::deferred, [scale, shown] {
        QImageReader picture(scale == 2 ? u":/background@2x.jpg"_s : u":/background.jpg"_s);
        picture.setClipRect(QRect(shown.topLeft() * scale, shown.size() * scale));
        QImage part = picture.read();
        part.setDevicePixelRatio(scale);
        return part;
    });
    // A click on the picture would paint the window's own background picture
    // under the panel; the window has none, so the click shows nothing and
    // changes no text, which a label that ignores clicks already does.
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setContentsMargins(shown.left(), shown.top(), 0, 0);

    // Filled with the button face, as a label is by default, so the prompt
    // stays readable over the dark picture.
    QPalette labelPalette = QApplication::palette();
    labelPalette.setColor(QPalette::Window, labelPalette.color(QPalette::Button));
    Label1->setPalette(labelPalette);
    Label1->setAutoFillBackground(true);

    connect(cmdMT, &QPushButton::clicked, this, [this] {
        static const Translator table(tblMT);
        TranslateText(txtIn, txtOut, table);
    });
    connect(cmdTM, &QPushButton::clicked, this, [this] {
        static const Translator table(tblTM);
        TranslateText(txtIn, txtOut, table);
    });
    connect(cmdCopy, &QPushButton::clicked, this, &fore::copyOutput);

    txtIn->setText(fromUtf8(design::startupText));
    cmdCopy->setFocus();
    Image1->setPixmap(QPixmap::fromImage(decoded.get()));
    // Reading the icon, like the picture, first looks through Qt's image
    // plugins; by now the picture's thread has done that.
    setWindowIcon(QIcon(u":/icon.png"_s));
}

bool fore::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != Image1 || event->type() != QEvent::Paint || !Picture1->hasFocus())
        return QWidget::eventFilter(watched, event);
    // The picture first, as the label paints it, then the mark over it, just
    // inside the part of the panel that the window shows: a dotted line light
    // enough to see on the dark picture.
    static_cast<QObject *>(Image1)->event(event);
    QPainter painter(Image1);
    painter.setPen(QPen(palette().color(QPalette::HighlightedText), 2, Qt::DotLine));
    const QRect shown = Image1->mask().boundingRect().intersected(rect().translated(-Image1->pos()));
    painter.drawRect(shown.adjusted(4, 4, -4, -4));
    return true;
}

void fore::TranslateText(TextBox *source, TextBox *destination, const Translator &table)
{
    QString text = source->text();
    table.translate(std::span(reinterpret_cast<char16_t *>(text.data()), std::size_t(text.size())));
    destination->setText(text);
}

void fore::copyOutput()
{
    if (!m_putOnClipboard(txtOut->text()))
        reportFailure(fromUtf8(design::copyFailed));
}

void fore::reportFailure(const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::Critical, windowTitle(), message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace lanyue
