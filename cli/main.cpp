// lanyue-translate: the window's translation for files and pipes.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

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
    "  --          其后的参数都不是选项，例如名字以“-”开头的文件\n"
    "\n"
    "依次翻译每个文件，结果写到标准输出；没有文件或文件为“-”时读取标准输入。\n"
    "与输出是同一个文件的输入会被跳过。\n"
    "输入与输出都是 UTF-8；不是合法 UTF-8 的字节原样输出。\n"
    "退出状态：0 表示全部成功，1 表示有文件无法读取或输出无法写入，2 表示用法错误。\n";

constexpr std::string_view usageHint = "用法：lanyue-translate mt|tm [文件]…（详见 lanyue-translate --help）\n";

std::string describe(int error)
{
    switch (error) {
    case ENOENT: return "文件不存在";
    case EACCES: return "没有权限";
    case EPERM: return "不允许的操作";
    case EISDIR: return "这是一个目录，不是文件";
    case ENOTDIR: return "路径中有一部分不是目录";
    case ENAMETOOLONG: return "文件名太长";
    case ELOOP: return "符号链接的层数太多";
    case ENOSPC: return "设备上没有空间";
#ifdef EDQUOT // not on Windows
    case EDQUOT: return "超出磁盘配额";
#endif
    case EIO: return "输入/输出错误";
    case EFBIG: return "文件太大";
    case EOVERFLOW: return "文件太大，无法读取";
    case EROFS: return "文件系统是只读的";
    case EMFILE: return "本程序打开的文件太多";
    case ENFILE: return "系统中打开的文件太多";
    case ENOMEM: return "内存不足";
    case EBADF: return "文件描述符无效（可能已被关闭）";
    case EINVAL: return "参数无效";
    case ETXTBSY: return "文件正忙";
    case EBUSY: return "设备或资源正忙";
    case ENXIO: return "没有这个设备或地址";
    case ENODEV: return "没有这个设备";
    case EAGAIN: return "资源暂时不可用";
    case EPIPE: return "管道的另一端已关闭";
    case ECONNRESET: return "连接被对方重置";
    case ETIMEDOUT: return "连接超时";
    default: return "未知错误（错误码 " + std::to_string(error) + "）";
    }
}

// Length of the well-formed UTF-8 sequence at the start of `s` if it encodes
// a printable character; 0 for a control character (C0, DEL, C1) or a byte
// that starts no well-formed sequence.
std::size_t printableLength(std::string_view s)
{
    const auto byte = [s](std::size_t i) -> unsigned { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0; };
    const unsigned lead = byte(0);
    if (lead >= 0x20 && lead < 0x7F)
        return 1;
    std::size_t length;
    char32_t c;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    // The smallest character of each length; below 0xA0 for two bytes are the
    // C1 controls (U+0080 to U+009F), which terminals obey as well.
    constexpr char32_t smallest[] = {0, 0, 0xA0, 0x800, 0x10000};
    if (c < smallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return 0;
    return length;
}

// A file name or argument as a message shows it. Printable text stands in
// “”; anything else is written as a C string in "" with its control bytes and
// bytes that are not UTF-8 escaped (\n, \033, \377), so no raw control byte
// reaches the terminal, and a backslash in such a name is doubled so that no
// two names look alike.
std::string quoted(std::string_view name)
{
    std::size_t i = 0;
    while (i < name.size() && printableLength(name.substr(i)) > 0)
        i += printableLength(name.substr(i));
    if (i == name.size())
        return "“" + std::string(name) + "”";

    std::string shown = "\"";
    for (i = 0; i < name.size();) {
        if (const std::size_t length = printableLength(name.substr(i))) {
            if (name[i] == '"' || name[i] == '\\')
                shown += '\\';
            shown.append(name, i, length);
            i += length;
            continue;
        }
        const unsigned char byte = static_cast<unsigned char>(name[i++]);
        switch (byte) {
        case '\n': shown += "\\n"; break;
        case '\r': shown += "\\r"; break;
        case '\t': shown += "\\t"; break;
        default: {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            shown += escape;
        }
        }
    }
    return shown + "\"";
}

void complain(const std::string &message)
{
    const std::string line = std::string(program) + "：" + message + "\n";
    // Nothing more can be said if standard error fails too.
    [[maybe_unused]] const auto ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

int usageError(const std::string &message)
{
    complain(message);
    [[maybe_unused]] const auto ignored = ::write(STDERR_FILENO, usageHint.data(), usageHint.size());
    return 2;
}

// The reader of standard output has gone (… | head). End as the default
// action of SIGPIPE does, as every writer in a pipeline is expected to, even
// when SIGPIPE was inherited ignored and the write failed with EPIPE instead.
[[noreturn]] void endForGoneReader()
{
#ifdef _WIN32
    // There is no SIGPIPE here: end without a message, short of success.
    std::_Exit(1);
#else
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    std::_Exit(128 + SIGPIPE); // should SIGPIPE be blocked
#endif
}

// Whether a write to standard output failed because its reader has gone.
bool readerGone()
{
#ifdef _WIN32
    // The C runtime here calls a pipe closed at the far end an invalid
    // argument; the system's own code says what happened.
    switch (_doserrno) {
    case ERROR_NO_DATA: // "the pipe is being closed"
    case ERROR_BROKEN_PIPE:
    case ERROR_PIPE_NOT_CONNECTED: return true;
    default: return errno == EPIPE;
    }
#else
    return errno == EPIPE;
#endif
}

// Writes all of data to standard output; false, with the reason told, if it
// cannot be written.
bool writeAll(const char *data, std::size_t size)
{
    while (size > 0) {
        const auto n = ::write(STDOUT_FILENO, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (readerGone())
                endForGoneReader();
            complain("无法写入标准输出：" + describe(errno));
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

bool writeAll(std::string_view text)
{
    return writeAll(text.data(), text.size());
}

// Closes standard output, where a delayed write error may still show.
bool closeOutput()
{
    if (::close(STDOUT_FILENO) != 0) {
        complain("无法写入标准输出：" + describe(errno));
        return false;
    }
    return true;
}

// Which file an open descriptor reads or writes, if it is a regular file.
struct FileIdentity
{
    unsigned long long device, number, numberHigh = 0; // Windows' file ids have 128 bits
    bool operator==(const FileIdentity &) const = default;
};

std::optional<FileIdentity> regularFile(int fd)
{
#ifdef _WIN32
    // st_ino is always 0 here; the volume and the file's id name a file. Of
    // the ways to ask, this one needs no access right on the handle, which
    // the shell may have opened for writing only. Files are never
    // directories here: those cannot be opened as files.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    FILE_ID_INFO info;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info))
        return std::nullopt;
    unsigned long long id[2];
    static_assert(sizeof id == sizeof info.FileId);
    std::memcpy(id, &info.FileId, sizeof id);
    return FileIdentity{info.VolumeSerialNumber, id[0], id[1]};
#else
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
#endif
}

#ifdef _WIN32
std::string utf8(const wchar_t *text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(std::size_t(std::max(size, 1)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.pop_back(); // the terminating NUL
    return result;
}

std::wstring wide(const std::string &text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring result(std::size_t(std::max(size, 1)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), size);
    result.pop_back();
    return result;
}
#endif

int openInput(const std::string &name)
{
#ifdef _WIN32
    // The wide-character call opens any name; the narrow one only names in
    // the system's code page.
    const std::wstring path = wide(name);
    const int fd = _wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    // A directory is refused as if for want of access; say what it is.
    const DWORD attributes = fd < 0 && errno == EACCES ? GetFileAttributesW(path.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        errno = EISDIR;
    return fd;
#else
    return ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
#endif
}

enum class FileResult { Done, Failed, OutputFailed };

// Translates one file, or standard input for "-", to standard output.
FileResult translateFile(const lanyue::Utf8Translator &translator, const std::string &name,
                         const std::optional<FileIdentity> &output, std::span<char> inBuffer, std::span<char> outBuffer)
{
    const bool standardInput = name == "-";
    const std::string shownName = standardInput ? "标准输入" : quoted(name);
    const int fd = standardInput ? STDIN_FILENO : openInput(name);
    if (fd < 0) {
        complain("无法打开 " + shownName + "：" + describe(errno));
        return FileResult::Failed;
    }
    const auto closeInput = [&] {
        if (!standardInput)
            ::close(fd);
    };
    // Appending a file to itself would never end, or end having read its own
    // output.
    if (output && regularFile(fd) == output) {
        complain(shownName + "：输入文件就是输出文件");
        closeInput();
        return FileResult::Failed;
    }

    FileResult result = FileResult::Done;
    std::size_t carried = 0; // bytes of a cut-off sequence, kept at the front
    for (;;) {
        const auto n = ::read(fd, inBuffer.data() + carried, inBuffer.size() - carried);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            complain("无法读取 " + shownName + "：" + describe(errno));
            result = FileResult::Failed;
        }
        // Whatever was read before a failure is still translated and written.
        const bool final = n <= 0;
        const std::size_t size = carried + std::size_t(std::max<decltype(n)>(n, 0));
        const auto [consumed, written] = translator.translate(inBuffer.data(), size, outBuffer.data(), final);
        if (!writeAll(outBuffer.data(), written)) {
            result = FileResult::OutputFailed;
            break;
        }
        carried = size - consumed;
        std::memmove(inBuffer.data(), inBuffer.data() + consumed, carried);
        if (final)
            break;
    }
    closeInput();
    return result;
}

int run(const std::vector<std::string> &args)
{
    // Options may stand anywhere before "--"; "-" alone is standard input.
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (const std::string &arg : args) {
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help") {
            return writeAll(help) && closeOutput() ? 0 : 1;
        } else if (arg == "--version") {
            const std::string version = "lanyue-translate（澜岳对译）" LANYUE_VERSION "\n";
            return writeAll(version) && closeOutput() ? 0 : 1;
        } else {
            return usageError("未知的选项 " + quoted(arg));
        }
    }
    if (operands.empty())
        return usageError("缺少翻译方向 mt 或 tm");
    const std::string &direction = operands[0];
    if (direction != "mt" && direction != "tm")
        return usageError("未知的翻译方向 " + quoted(direction));

    const lanyue::Translator table(direction == "mt" ? lanyue::tblMT : lanyue::tblTM);
    const lanyue::Utf8Translator translator(table);
    constexpr std::size_t chunk = 256 * 1024;
    // Left uninitialised: a short input touches only the pages it needs.
    const auto inBuffer = std::make_unique_for_overwrite<char[]>(chunk);
    const std::size_t outSize = lanyue::Utf8Translator::capacityFor(chunk);
    const auto outBuffer = std::make_unique_for_overwrite<char[]>(outSize);

    std::vector<std::string> files(operands.begin() + 1, operands.end());
    if (files.empty())
        files.push_back("-");
    const std::optional<FileIdentity> output = regularFile(STDOUT_FILENO);
    int status = 0;
    for (const std::string &file : files) {
        switch (translateFile(translator, file, output, {inBuffer.get(), chunk}, {outBuffer.get(), outSize})) {
        case FileResult::Done: break;
        case FileResult::Failed: status = 1; break;
        case FileResult::OutputFailed: return 1;
        }
    }
    return closeOutput() ? status : 1;
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t *argv[])
{
    // Bytes in, bytes out: no CR-LF translation, and 0x1A ends no file.
    _setmode(STDIN_FILENO, _O_BINARY);
    _setmode(STDOUT_FILENO, _O_BINARY);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(utf8(argv[i]));
    return run(args);
}
#else
int main(int argc, char *argv[])
{
    return run({argv + 1, argv + argc});
}
#endif
