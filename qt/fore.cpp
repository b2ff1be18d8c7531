#include "fore.h"

#include "accessible.h"
#include "design.h"
#include "textbox.h"
#include "translator_of.h"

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
#include <array>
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

    bool hasFormat(const QString &format) const override { return format == utf8Text || QMimeData::hasFormat(format); }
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
    static const bool qtStringsInstalled = qtStrings.load(QLocale(QLocale::Chinese, QLocale::China), u"qtbase"_s,
                                                          u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath))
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
    // the ones before it. The pointers are kept by row, for the controls that
    // a row names.
    constexpr std::size_t rows = std::size(design::controls);
    std::array<QWidget *, rows> controls{};
    std::array<TextBox *, rows> boxes{};
    std::vector<std::pair<int, QWidget *>> tabOrder;
    for (const design::Control &row : design::controls) {
        QWidget *widget = nullptr;
        switch (row.kind) {
        case design::Kind::PicturePanel:
            widget = m_panel = new QFrame(this);
            m_panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            m_panel->setLineWidth(2);
            m_panel->setFocusPolicy(Qt::StrongFocus);
            break;
        case design::Kind::Image:
            widget = m_picture = new QLabel(m_panel);
            // The picture covers all of the panel that shows, so the panel's
            // focus mark is drawn over the picture.
            m_picture->installEventFilter(this);
            break;
        case design::Kind::Label: {
            auto *label = new QLabel(fromUtf8(row.caption), this);
            // Filled with the button face, as a label is by default, so the
            // prompt stays readable over the dark picture.
            QPalette labelPalette = QApplication::palette();
            labelPalette.setColor(QPalette::Window, labelPalette.color(QPalette::Button));
            label->setPalette(labelPalette);
            label->setAutoFillBackground(true);
            widget = label;
            break;
        }
        case design::Kind::Button: {
            auto *button = new QPushButton(fromUtf8(row.caption), this);
            if (row.accessKey)
                button->setShortcut(QKeyCombination(Qt::ALT, Qt::Key(Qt::Key_A + (row.accessKey - 'A'))));
            widget = button;
            break;
        }
        case design::Kind::TextBox: widget = boxes[std::size_t(row.id)] = new TextBox(this); break;
        }
        controls[std::size_t(row.id)] = widget;
        widget->setObjectName(fromUtf8(row.name));
        widget->setGeometry(pixels(row.left), pixels(row.top), pixels(row.width), pixels(row.height));
        if (row.points)
            widget->setFont(QFont(fromUtf8(design::fontFace), row.points, QFont::Normal));
        widget->setAccessibleName(fromUtf8(row.accessibleName));
        if (!row.tooltip.empty()) {
            widget->setToolTip(fromUtf8(row.tooltip));
            widget->setAccessibleDescription(widget->toolTip());
        }
        if (row.tabIndex >= 0)
            tabOrder.emplace_back(row.tabIndex, widget);
    }
    std::ranges::sort(tabOrder);
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1].second, tabOrder[i].second);

    // What each label names and each button does, now that every control is made.
    for (const design::Control &row : design::controls) {
        QWidget *widget = controls[std::size_t(row.id)];
        if (row.labelFor) // for screen readers too
            static_cast<QLabel *>(widget)->setBuddy(controls[std::size_t(*row.labelFor)]);
        switch (row.action) {
        case design::Action::none: break;
        case design::Action::translate:
            connect(static_cast<QPushButton *>(widget), &QPushButton::clicked, this,
                    [this, &row, from = boxes[std::size_t(*row.from)], to = boxes[std::size_t(*row.to)]] {
                        TranslateText(from, to, design::translatorOf(row));
                    });
            break;
        case design::Action::copy:
            connect(static_cast<QPushButton *>(widget), &QPushButton::clicked, this,
                    [this, from = boxes[std::size_t(*row.from)]] { copyText(from); });
            break;
        }
    }

    const QRect inner = m_panel->contentsRect();
    m_picture->move(m_picture->pos() + inner.topLeft());
    // The panel clips the picture to its inner area, inside the panel's border,
    // and only that part is decoded: the whole picture would cost 7 MB and a
    // good part of the start-up time for pixels nobody sees.
    const QRect shown = inner.translated(-m_picture->pos());
    m_picture->setMask(shown);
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
    m_picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_picture->setContentsMargins(shown.left(), shown.top(), 0, 0);

    boxes[std::size_t(design::startupBox)]->setText(fromUtf8(design::startupText));
    controls[std::size_t(design::firstFocus)]->setFocus();
    m_picture->setPixmap(QPixmap::fromImage(decoded.get()));
    // Reading the icon, like the picture, first looks through Qt's image
    // plugins; by now the picture's thread has done that.
    setWindowIcon(QIcon(u":/icon.png"_s));
}

bool fore::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_picture || event->type() != QEvent::Paint || !m_panel->hasFocus())
        return QWidget::eventFilter(watched, event);
    // The picture first, as the label paints it, then the mark over it, just
    // inside the part of the panel that the window shows: a dotted line light
    // enough to see on the dark picture.
    static_cast<QObject *>(m_picture)->event(event);
    QPainter painter(m_picture);
    painter.setPen(QPen(palette().color(QPalette::HighlightedText), 2, Qt::DotLine));
    const QRect shown = m_picture->mask().boundingRect().intersected(rect().translated(-m_picture->pos()));
    painter.drawRect(shown.adjusted(4, 4, -4, -4));
    return true;
}

void fore::TranslateText(TextBox *source, TextBox *destination, const Translator &table)
{
    QString text = source->text();
    table.translate(std::span(reinterpret_cast<char16_t *>(text.data()), std::size_t(text.size())));
    destination->setText(text);
}

void fore::copyText(const TextBox *source)
{
    if (!m_putOnClipboard(source->text()))
        reportFailure(fromUtf8(design::copyFailed));
}

void fore::reportFailure(const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::Critical, windowTitle(), message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace lanyue
