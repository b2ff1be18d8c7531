// lanyue-translate: the window's translation for files and pipes.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "translate.h"
#include "utf8.h"

namespace {

constexpr std::string_view program = "lanyue-translate";

constexpr std::string_view help =
    "用法：lanyue-translate mt|tm [文件]…\n"
    "在魔族语与天族语之间翻译：每个字符先转为小写，再把字母 a 到 z 按方向表替换；\n"
    "数字、标点、汉字等其余字符原样保留。\n"
    "\n"
    "  mt          魔族语 → 天族语\n"
    "  tm          天族语 → 魔族语\n"
    "  --help      显示本帮助并退出\n"
    "  --version   显示版本并退出\n"
    "\n"
    "依次翻译每个文件，结果写到标准输出；没有文件或文件为“-”时读取标准输入。\n"
    "输入与输出都是 UTF-8；不是合法 UTF-8 的字节原样输出。\n"
    "退出状态：0 表示全部成功，1 表示有文件无法读取或输出无法写入，2 表示用法错误。\n";

constexpr std::string_view usageHint = "用法：lanyue-translate mt|tm [文件]…（详见 lanyue-translate --help）\n";

std::string describe(int error)
{
    switch (error) {
    case ENOENT: return "文件不存在";
    case EACCES: return "没有权限";
    case EISDIR: return "这是一个目录，不是文件";
    case ENOSPC: return "设备上没有空间";
    case EIO: return "输入/输出错误";
    default: return std::strerror(error);
    }
}

void complain(const std::string &message)
{
    const std::string line = std::string(program) + "：" + message + "\n";
    // Nothing more can be said if standard error fails too.
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

enum class WriteResult { Written, ReaderGone, Failed };

WriteResult writeAll(const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EPIPE)
                return WriteResult::ReaderGone;
            complain("无法写入标准输出：" + describe(errno));
            return WriteResult::Failed;
        }
        data += n;
        size -= std::size_t(n);
    }
    return WriteResult::Written;
}

enum class FileResult { Done, ReadFailed, WriteStopped, ReaderGone };

// Translates one file, or standard input for "-", to standard output.
FileResult translateFile(const lanyue::Utf8Translator &translator, const std::string &name,
                         std::vector<char> &input, std::vector<char> &output)
{
    const bool standardInput = name == "-";
    const std::string shownName = standardInput ? "标准输入" : "“" + name + "”";
    const int fd = standardInput ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        complain("无法打开 " + shownName + "：" + describe(errno));
        return FileResult::ReadFailed;
    }

    FileResult result = FileResult::Done;
    std::size_t carried = 0; // bytes of a cut-off sequence, kept at the front
    for (;;) {
        const ssize_t n = ::read(fd, input.data() + carried, input.size() - carried);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            complain("无法读取 " + shownName + "：" + describe(errno));
            result = FileResult::ReadFailed;
        }
        // Whatever was read before a failure is still translated and written.
        const bool final = n <= 0;
        const std::size_t size = carried + std::size_t(std::max<ssize_t>(n, 0));
        const auto [consumed, written] = translator.translate(input.data(), size, output.data(), final);
        switch (writeAll(output.data(), written)) {
        case WriteResult::Written: break;
        case WriteResult::ReaderGone: result = FileResult::ReaderGone; break;
        case WriteResult::Failed: result = FileResult::WriteStopped; break;
        }
        carried = size - consumed;
        std::memmove(input.data(), input.data() + consumed, carried);
        if (final || result == FileResult::ReaderGone || result == FileResult::WriteStopped)
            break;
    }
    if (!standardInput)
        ::close(fd);
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::fwrite(help.data(), 1, help.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("lanyue-translate（澜岳对译）%s\n", LANYUE_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (args.empty() || (args[0] != "mt" && args[0] != "tm")) {
        complain(args.empty() ? "缺少翻译方向 mt 或 tm" : "未知的翻译方向 “" + args[0] + "”");
        std::fwrite(usageHint.data(), 1, usageHint.size(), stderr);
        return 2;
    }

    // A reader that goes away early (… | head) ends the program quietly.
    std::signal(SIGPIPE, SIG_IGN);

    const lanyue::Translator table(args[0] == "mt" ? lanyue::tblMT : lanyue::tblTM);
    const lanyue::Utf8Translator translator(table);
    constexpr std::size_t chunk = 256 * 1024;
    std::vector<char> input(chunk), output(lanyue::Utf8Translator::capacityFor(chunk));

    std::vector<std::string> files(args.begin() + 1, args.end());
    if (files.empty())
        files.push_back("-");
    int status = 0;
    for (const std::string &file : files) {
        switch (translateFile(translator, file, input, output)) {
        case FileResult::Done: break;
        case FileResult::ReadFailed: status = 1; break;
        case FileResult::ReaderGone: return status;
        case FileResult::WriteStopped: return 1;
        }
    }
    if (::close(STDOUT_FILENO) != 0 && errno != EPIPE) {
        complain("无法写入标准输出：" + describe(errno));
        return 1;
    }
    return status;
}
