#include "fore.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

#include <algorithm>
#include <future>
#include <limits>
#include <span>

using namespace Qt::StringLiterals;

namespace lanyue {

namespace {

// The window's layout, in twips (1440 to the inch, 15 to the pixel at 96 dpi).
// Rows run from the bottom of the stack to the top, the order the controls are
// created in. Image1 lies inside Picture1 and is placed from its inner area.
struct Control
{
    const char *name;
    const char *caption;
    int left, top, width, height;
    int points;   // size of the "宋体" font, 0 for none
    int tabIndex; // -1 for none; a label never takes the focus
};

constexpr Control controls[] = {
    // name        caption             left   top  width height pt tab
    {"Picture1",  "",                     0,    0,  7815,  5535,  9, 6},
    {"Image1",    "",                 -7320,    0, 25200, 15750,  0, -1},
    {"Label1",    "请输入翻译内容",      600,  240,  3255,   375, 15, 5},
    {"cmdCopy",   "复制",               3480, 1560,  1095,   495, 15, 0},
    {"cmdMT",     "魔族-->天族",        5400, 1560,  1815,   495, 15, 1},
    {"cmdTM",     "天族-->魔族",         600, 1560,  1935,   495, 15, 2},
    {"txtIn",     "",                   600,  600,  6615,   735,  9, 3},
    {"txtOut",    "",                   600, 2520,  6615,  2175,  9, 4},
};
constexpr int clientWidth = 7770, clientHeight = 5475;
constexpr int twipsPerPixel = 15;

const auto startupText = u"XiNan DianXin RanShao Zhi Di LiaoChuan"_s;

template<typename Widget>
Widget *place(const char *name, QWidget *parent)
{
    const Control &row = *std::find_if(std::begin(controls), std::end(controls),
                                       [name](const Control &c) { return qstrcmp(c.name, name) == 0; });
    auto *widget = new Widget(parent);
    widget->setObjectName(QLatin1StringView(name));
    widget->setGeometry(row.left / twipsPerPixel, row.top / twipsPerPixel,
                        row.width / twipsPerPixel, row.height / twipsPerPixel);
    if constexpr (requires { widget->setText(QString()); })
        widget->setText(QString::fromUtf8(row.caption));
    if (row.points)
        widget->setFont(QFont(u"宋体"_s, row.points, QFont::Normal));
    return widget;
}

// What a screen reader announces for a button (its caption's "-->" reads
// badly), its shortcut, and the same told in its tooltip.
void describeButton(QPushButton *button, const QString &name, const QString &action, QKeyCombination key)
{
    button->setAccessibleName(name);
    button->setShortcut(key);
    const QString description = u"%1（%2）"_s.arg(action, QKeySequence(key).toString(QKeySequence::NativeText));
    button->setAccessibleDescription(description);
    button->setToolTip(description);
}

} // namespace

bool putOnSystemClipboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
    // The window system may refuse the clipboard, or another program may take
    // it at once; only reading it back tells.
    const QMimeData *held = clipboard->mimeData();
    return held && held->hasText() && held->text() == text;
}

fore::fore(ClipboardWriter putOnClipboard)
    : m_putOnClipboard(putOnClipboard)
{
    setObjectName(u"fore"_s);
    // "宋体" is the platform's Chinese serif face on Windows; elsewhere the
    // nearest Song/Ming faces stand in for it.
    QFont::insertSubstitutions(u"宋体"_s, {u"AR PL UMing CN"_s, u"Noto Serif CJK SC"_s});
    setWindowTitle(u"澜岳语言互译器"_s);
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
    resize(clientWidth / twipsPerPixel, clientHeight / twipsPerPixel);

    // Created bottom to top, so each control is drawn over the ones before it.
    Picture1 = place<QFrame>("Picture1", this);
    Picture1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Picture1->setLineWidth(2);
    Picture1->setFocusPolicy(Qt::StrongFocus);

    Image1 = place<QLabel>("Image1", Picture1);
    const QRect inner = Picture1->contentsRect();
    Image1->move(Image1->pos() + inner.topLeft());
    // The panel clips the picture to its inner area, inside the panel's border,
    // and only that part is decoded: the whole picture would cost 7 MB and a
    // good part of the start-up time for pixels nobody sees.
    const QRect shown = inner.translated(-Image1->pos());
    Image1->setMask(shown);
    // On a screen of high density the picture drawn at twice the size keeps
    // it sharp. It is decoded on another thread while the controls and their
    // fonts are loaded, or later here if no thread can be started.
    const int scale = devicePixelRatio() > 1 ? 2 : 1;
    std::future<QImage> decoded = std::async(std::launch::async | std::launch::deferred, [scale, shown] {
        QImageReader picture(scale == 2 ? u":/background@2x.jpg"_s : u":/background.jpg"_s);
        picture.setClipRect(QRect(shown.topLeft() * scale, shown.size() * scale));
        QImage part = picture.read();
        part.setDevicePixelRatio(scale);
        return part;
    });
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setContentsMargins(shown.left(), shown.top(), 0, 0);
    Image1->installEventFilter(this);

    Label1 = place<QLabel>("Label1", this);
    // Filled with the button face, as a label is by default, so the prompt
    // stays readable over the dark picture.
    QPalette labelPalette = QApplication::palette();
    labelPalette.setColor(QPalette::Window, labelPalette.color(QPalette::Button));
    Label1->setPalette(labelPalette);
    Label1->setAutoFillBackground(true);

    cmdCopy = place<QPushButton>("cmdCopy", this);
    cmdMT = place<QPushButton>("cmdMT", this);
    cmdTM = place<QPushButton>("cmdTM", this);
    txtIn = place<QLineEdit>("txtIn", this);
    txtOut = place<QLineEdit>("txtOut", this);
    // A line edit cuts its text at 32,767 characters by default; no text of the
    // user's may be lost.
    for (QLineEdit *box : {txtIn, txtOut})
        box->setMaxLength(std::numeric_limits<int>::max());

    Picture1->setAccessibleName(u"背景图片"_s);
    Image1->setAccessibleName(QString()); // decoration only
    txtIn->setAccessibleName(u"输入框"_s);
    txtIn->setAccessibleDescription(u"要翻译的文字"_s);
    txtOut->setAccessibleName(u"输出框"_s);
    txtOut->setAccessibleDescription(u"译文，可以修改后复制"_s);
    describeButton(cmdMT, u"魔族语译成天族语"_s, u"把输入框中的魔族语译成天族语，放进输出框"_s, Qt::ALT | Qt::Key_M);
    describeButton(cmdTM, u"天族语译成魔族语"_s, u"把输入框中的天族语译成魔族语，放进输出框"_s, Qt::ALT | Qt::Key_T);
    describeButton(cmdCopy, u"复制译文"_s, u"把输出框中的文字复制到剪贴板"_s, Qt::ALT | Qt::Key_C);

    std::vector<const Control *> tabOrder;
    for (const Control &row : controls)
        if (row.tabIndex >= 0)
            tabOrder.push_back(&row);
    std::ranges::sort(tabOrder, {}, &Control::tabIndex);
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(findChild<QWidget *>(QLatin1StringView(tabOrder[i - 1]->name)),
                    findChild<QWidget *>(QLatin1StringView(tabOrder[i]->name)));

    connect(cmdMT, &QPushButton::clicked, this, [this] {
        static const Translator table(tblMT);
        TranslateText(txtIn, txtOut, table);
    });
    connect(cmdTM, &QPushButton::clicked, this, [this] {
        static const Translator table(tblTM);
        TranslateText(txtIn, txtOut, table);
    });
    connect(cmdCopy, &QPushButton::clicked, this, &fore::copyOutput);

    txtIn->setText(startupText);
    cmdCopy->setFocus();
    Image1->setPixmap(QPixmap::fromImage(decoded.get()));
    // Reading the icon, like the picture, first looks through Qt's image
    // plugins; by now the picture's thread has done that.
    setWindowIcon(QIcon(u":/icon.png"_s));
}

bool fore::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the picture paints the window's own background picture onto
    // the window's surface. The window has no such picture and its surface lies
    // wholly under Picture1, so the click shows nothing and changes no text.
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease)
        return true;
    return QWidget::eventFilter(watched, event);
}

void fore::TranslateText(QLineEdit *source, QLineEdit *destination, const Translator &table)
{
    QString text = source->text();
    table.translate(std::span(reinterpret_cast<char16_t *>(text.data()), std::size_t(text.size())));
    destination->setText(text);
}

void fore::copyOutput()
{
    if (!m_putOnClipboard(txtOut->text()))
        reportFailure(u"复制失败：剪贴板没有接受输出框中的文字，请再试一次。\n两个文本框中的文字都没有改变。"_s);
}

void fore::reportFailure(const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::Critical, windowTitle(), message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace lanyue
