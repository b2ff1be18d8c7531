#pragma once

// The window's design, for every front end: the controls with their places,
// captions, fonts and order, the title and the texts the user reads. Plain
// data in UTF-8; each front end reads it in one pass.

#include <string_view>

namespace lanyue::design {

// Positions and sizes are in twips: 1440 to the inch, 15 to the pixel at 96 dpi.
inline constexpr int twipsPerPixel = 15;
inline constexpr int clientWidth = 7770, clientHeight = 5475;

inline constexpr std::string_view title = "澜岳语言互译器";
inline constexpr std::string_view startupText = "XiNan DianXin RanShao Zhi Di LiaoChuan";

// Every font is this face, regular weight, in the GB2312 character set.
inline constexpr std::string_view fontFace = "宋体";
inline constexpr int fontCharset = 134;

// The background picture, 1680 × 1050 pixels, shown at its natural size.
inline constexpr int pictureWidth = 1680, pictureHeight = 1050;

enum class Kind { PicturePanel, Image, Label, Button, TextBox };

// The control a row describes, for a front end that keeps one pointer each.
enum class Id { Picture1, Image1, Label1, cmdCopy, cmdMT, cmdTM, txtIn, txtOut };

struct Control
{
    Id id;
    std::string_view name;
    Kind kind;
    std::string_view caption;
    int left, top, width, height; // from the parent's inner area
    int points;                   // font size, 0 for none
    int tabIndex;                 // -1 for none: a label never takes the focus
    // What a screen reader announces: it holds the visible caption, so that a
    // user who names what they see (by voice, say) finds the control. And
    // what the control does, told in its tooltip too.
    std::string_view accessibleName;
    std::string_view description;
    char accessKey; // with Alt, 0 for none
};

// From the bottom of the stack to the top, the order the controls are
// created in. Image1 lies inside Picture1; every other control in the window.
inline constexpr Control controls[] = {
    {Id::Picture1, "Picture1", Kind::PicturePanel, "", 0, 0, 7815, 5535, 9, 6, "背景图片", "", 0},
    {Id::Image1, "Image1", Kind::Image, "", -7320, 0, 25200, 15750, 0, -1, "", "", 0},
    {Id::Label1, "Label1", Kind::Label, "请输入翻译内容", 600, 240, 3255, 375, 15, 5, "请输入翻译内容", "", 0},
    {Id::cmdCopy, "cmdCopy", Kind::Button, "复制", 3480, 1560, 1095, 495, 15, 0, "复制译文",
     "把输出框中的文字复制到剪贴板", 'C'},
    {Id::cmdMT, "cmdMT", Kind::Button, "魔族-->天族", 5400, 1560, 1815, 495, 15, 1, "魔族-->天族（魔族语译成天族语）",
     "把输入框中的魔族语译成天族语，放进输出框", 'M'},
    {Id::cmdTM, "cmdTM", Kind::Button, "天族-->魔族", 600, 1560, 1935, 495, 15, 2, "天族-->魔族（天族语译成魔族语）",
     "把输入框中的天族语译成魔族语，放进输出框", 'T'},
    {Id::txtIn, "txtIn", Kind::TextBox, "", 600, 600, 6615, 735, 9, 3, "请输入翻译内容", "要翻译的文字", 0},
    {Id::txtOut, "txtOut", Kind::TextBox, "", 600, 2520, 6615, 2175, 9, 4, "输出框", "译文，可以修改后复制", 0},
};

// What the user reads when copying fails; both texts are kept.
inline constexpr std::string_view copyFailed = "复制失败：剪贴板没有接受输出框中的文字，请再试一次。\n两个文本框中的文字都没有改变。";
// Where a browser refuses the page the clipboard, the page selects the output
// text for the user to copy by hand.
inline constexpr std::string_view copyRefused = "浏览器不允许本页写入剪贴板：输出框中的文字已全部选中，请按 Ctrl+C 复制。\n两个文本框中的文字都没有改变。";
// What a screen reader announces after a translation.
inline constexpr std::string_view outputChanged = "译文已放入输出框";

} // namespace lanyue::design
