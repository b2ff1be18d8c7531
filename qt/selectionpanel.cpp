#include "selectionpanel.h"

#include "design.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace lanyue {

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A button's caption with the key that presses it, as the window's tooltips
// write it: 复制（Alt+C）.
QString withKey(std::string_view caption, char key)
{
    return fromUtf8(caption) + fromUtf8(design::accessKeyHint).replace(u"{key}"_s, QChar(key));
}

const design::Control &copyRow()
{
    return *std::find_if(std::begin(design::controls), std::end(design::controls),
                         [](const design::Control &row) { return row.action == design::Action::copy; });
}

} // namespace

SelectionPanel::SelectionPanel(bool takesFocus)
    : m_takesFocus(takesFocus)
{
    setObjectName(u"panel"_s);
    // Above every window, placed by the program rather than the window
    // manager, and never given the keyboard focus (WM_HINTS input False).
    if (takesFocus) {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    } else {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
                       | Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    QFont face(fromUtf8(design::fontFace));
    face.setPixelSize(design::panelFontPixels);
    setFont(face);
    setStyleSheet(
        u"#panel { background: #fff; border: 1px solid #767676; } QLabel { color: #000; }"
        " #message { color: #333; }"_s);
    setAttribute(Qt::WA_StyledBackground);

    m_translation = new QLabel;
    m_translation->setObjectName(u"translation"_s);
    m_translation->setTextFormat(Qt::PlainText);
    m_translation->setWordWrap(true);
    m_translation->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_scroll = new QScrollArea;
    m_scroll->setWidget(m_translation);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_translation->setAutoFillBackground(false);

    const design::Control &copy = copyRow();
    m_copy = new QPushButton(withKey(copy.caption, copy.accessKey));
    m_copy->setObjectName(u"copy"_s);
    m_replace = new QPushButton(withKey(design::replaceCaption, design::replaceKey));
    m_replace->setObjectName(u"replace"_s);
    m_replace->setToolTip(fromUtf8(design::replaceDescription));
    m_status = new QLabel;
    m_status->setObjectName(u"message"_s);
    m_status->setWordWrap(true);
    QFont small = face;
    small.setPixelSize(design::panelFontPixels * 7 / 8);
    m_status->setFont(small);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {m_copy, m_replace}) {
        button->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_scroll);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_copy, &QPushButton::clicked, this, &SelectionPanel::copyPressed);
    connect(m_replace, &QPushButton::clicked, this, &SelectionPanel::replacePressed);
}

void SelectionPanel::showTranslation(const QString &caption, const QString &translation, bool replace, QPoint near)
{
    setAccessibleName(caption);
    m_translation->setText(translation);
    m_copy->show();
    m_replace->setVisible(replace);
    m_status->clear();
    m_status->hide();
    place(near);
}

void SelectionPanel::showMessage(const QString &caption, const QString &message, QPoint near)
{
    setAccessibleName(caption);
    m_translation->setText(message);
    m_copy->hide();
    m_replace->hide();
    m_status->clear();
    m_status->hide();
    place(near);
}

void SelectionPanel::setStatus(const QString &status)
{
    m_status->setText(status);
    m_status->show();
}

QString SelectionPanel::translation() const
{
    return m_translation->text();
}

void SelectionPanel::place(QPoint near)
{
    // As wide as the text's longest line, within the design's bounds; as tall
    // as the text, up to the design's height, scrolling beyond.
    const int em = design::panelFontPixels;
    // The style sheet settles the fonts, which the sizes below depend on.
    m_translation->ensurePolished();
    const QFontMetrics metrics(m_translation->font());
    int longest = 0;
    for (const QString &line : m_translation->text().left(20000).split(u'\n'))
        longest = std::max(longest, metrics.horizontalAdvance(line));
    const int textWidth = std::clamp(longest + 4, design::panelMinWidthEm * em, design::panelMaxWidthEm * em);
    m_scroll->setFixedWidth(textWidth);
    // A line of Chinese in a fallback face may stand taller than the face
    // measured: a quarter em spare keeps a short text from scrolling.
    const int textHeight = m_translation->heightForWidth(textWidth) + em / 4;
    const int maxHeight = design::panelMaxTextHeightEm * em;
    m_scroll->setVerticalScrollBarPolicy(textHeight > maxHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedHeight(std::clamp(textHeight, em, maxHeight));
    m_status->setFixedWidth(textWidth);
    adjustSize();

    const QScreen *screen = QGuiApplication::screenAt(near);
    const QRect room = (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry();
    QPoint at = near + QPoint(0, 20); // below the pointer, clear of its arrow
    if (at.y() + height() > room.bottom())
        at.setY(near.y() - 8 - height());
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
    at.setY(std::max(at.y(), room.top()));
    move(at);
    show();
    raise();
    if (m_takesFocus)
        activateWindow();
}

void SelectionPanel::mousePressEvent(QMouseEvent *event)
{
    // While the panel holds the pointer, a press anywhere comes here.
    if (!rect().contains(event->position().toPoint()))
        hide();
}

void SelectionPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once the window is on screen: a click elsewhere comes to the panel,
    // which closes, as a menu does.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && windowHandle())
            windowHandle()->setMouseGrabEnabled(true);
    });
}

void SelectionPanel::hideEvent(QHideEvent *event)
{
    if (windowHandle())
        windowHandle()->setMouseGrabEnabled(false);
    QWidget::hideEvent(event);
    emit closed();
}

void SelectionPanel::keyPressEvent(QKeyEvent *event)
{
    // Only a panel that holds the focus gets keys; the other one's keys are
    // grabbed by the resident window.
    const bool alt = event->modifiers() == Qt::AltModifier;
    if (event->key() == Qt::Key_Escape)
        hide();
    else if (alt && event->key() == Qt::Key(copyRow().accessKey) && m_copy->isVisible())
        emit copyPressed();
    else if (alt && event->key() == Qt::Key(design::replaceKey) && m_replace->isVisible())
        emit replacePressed();
    else
        QWidget::keyPressEvent(event);
}

} // namespace lanyue
