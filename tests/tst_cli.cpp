/*
 * Runs the lanyue-translate program, whose path is the build's LANYUE_TRANSLATE, as a child
 * process and checks its exit code, output bytes and error text. run starts it with arguments,
 * writes the given input, closes standard input, and collects both streams once it has ended. Some
 * tests compare the output with lanyue::Translator over the same table, and one compares it with
 * reference data from readReference. Others cover ill-formed UTF-8, long input, files taken in
 * turn, error cases, a file removed mid-run, a reader that closes early, and --help and --version.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "translate.h"
#include "unicodedata.h"

using namespace Qt::StringLiterals;

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void agreesWithTheWindow_data();
    void agreesWithTheWindow();
    void everyCodePointMatchesUnicodeData();
    void illFormedBytesPassUnchanged();
    void longStreamAcrossReads();
    void filesInTurn();
    void errors_data();
    void errors();
    void fileThatDisappearsBeforeItsTurn();
    void readerClosingEarlyEndsQuietly();
    void helpAndVersion();

private:
    // When the program did not start, did not finish, or crashed, exitCode is -1 and err holds a
    // short reason.
    struct Run
    {
        int exitCode;
        QByteArray out, err;
    };
    // With an outputFile, standard output goes to that file, so out comes back empty.
    static Run run(const QStringList &arguments, const QByteArray &input = {},
                   const QString &outputFile = {});
};

TestCli::Run TestCli::run(const QStringList &arguments, const QByteArray &input, const QString &outputFile)
{
    QProcess process;
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start(QStringLiteral(LANYUE_TRANSLATE), arguments);
    if (!process.waitForStarted())
        return {-1, {}, "did not start"};
    // All input is written, then the write channel is closed, so the program sees end of input and
    // can finish.
    process.write(input);
    process.closeWriteChannel();
    // Waits up to 60 seconds. A crash counts as not finishing.
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit)
        return {-1, {}, "did not finish"};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

void TestCli::agreesWithTheWindow_data()
{
    QTest::addColumn<QString>("text");
    // Empty input: the output must be empty too, with exit code 0 and nothing on standard error.
    QTest::newRow("empty") << QString();
    QTest::newRow("greeting") << u"Hello, World! 123"_s;
    QTest::newRow("start-up text") << u"XiNan DianXin RanShao Zhi Di LiaoChuan"_s;
    QTest::newRow("Chinese and upper case") << u"ABC 天族 xyz"_s;
    QTest::newRow("letters beyond a-z") << u"İ \u212A ΣΑΣ Ａ Ⱥ Ɐ \U00010400 😀"_s;
    QTest::newRow("line breaks and tabs") << u"Line One\r\nline\ttwo\n"_s;
    // Found by fuzzing: QString::fromUtf8 drops a leading byte-order mark, so
    // the program's output is compared as bytes.
    QTest::newRow("leading byte-order mark") << u"\uFEFFAbc"_s;
}

// The window and this program make the same text of the same input.
void TestCli::agreesWithTheWindow()
{
    QFETCH(QString, text);
    // Both directions run, each paired with the table the in-process Translator uses for it.
    for (const auto &[direction, table] : {std::pair{u"mt"_s, lanyue::tblMT}, std::pair{u"tm"_s, lanyue::tblTM}}) {
        const Run result = run({direction}, text.toUtf8());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.err, QByteArray());
        // Compares bytes, so a byte-order mark or a line ending that changed would show.
        QCOMPARE(result.out, lanyue::Translator(table).translated(text).toUtf8());
    }
}

void TestCli::everyCodePointMatchesUnicodeData()
{
    for (const auto &[direction, table] : {std::pair{u"mt"_s, lanyue::tblMT}, std::pair{u"tm"_s, lanyue::tblTM}}) {
        // The reference supplies the input code points, the expected output code points, and an
        // error text that must be empty.
        const Reference reference = readReference(table);
        QVERIFY2(reference.error.isEmpty(), qPrintable(reference.error));
        // All code points are sent as one string in a single run.
        const Run result = run({direction}, fromCodePoints(reference.codePoints).toUtf8());
        QCOMPARE(result.exitCode, 0);
        const QList<uint> got = QString::fromUtf8(result.out).toUcs4();
        // Equal counts mean one output code point for each input code point, so they can be paired
        // by index.
        QCOMPARE(got.size(), qsizetype(reference.expected.size()));
        // The first mismatch fails the test and is reported in hex, padded to four digits, as in
        // "U+0041".
        for (std::size_t i = 0; i < reference.expected.size(); ++i)
            if (got[i] != reference.expected[i])
                QFAIL(qPrintable(u"%1: U+%2 gave U+%3, expected U+%4"_s.arg(direction)
                                     .arg(reference.codePoints[i], 4, 16, QChar(u'0'))
                                     .arg(got[i], 4, 16, QChar(u'0'))
                                     .arg(reference.expected[i], 4, 16, QChar(u'0'))));
    }
}

void TestCli::illFormedBytesPassUnchanged()
{
    // Every class of ill-formed UTF-8, each between two letters.
    const QByteArray input = "A\x80" "A\xBF" "A\xC1\x81" "A\xE0\x81\x81" "A\xF0\x80\x81\x81" "A\xED\xA0\x80"
                             "A\xF4\x90\x80\x80" "A\xF5\xFE\xFF" "A\xE2\x84" "A\xC3";
    // Each A becomes v and each ill-formed sequence comes out byte for byte. Each case keeps its
    // own v, so no bad byte swallowed the letter after it.
    const QByteArray expected = "v\x80" "v\xBF" "v\xC1\x81" "v\xE0\x81\x81" "v\xF0\x80\x81\x81" "v\xED\xA0\x80"
                                "v\xF4\x90\x80\x80" "v\xF5\xFE\xFF" "v\xE2\x84" "v\xC3";
    const Run result = run({u"mt"_s}, input);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, expected);
}

// Far more than one read, so that sequences fall across the reads' edges.
void TestCli::longStreamAcrossReads()
{
    const QString unit = u"Ⱥ天A\U00010400É "_s; // 2, 3, 1, 4, 2 and 1 bytes: every offset comes round
    // 300,000 copies of 13 bytes give 3,900,000 bytes of input.
    const QString text = unit.repeated(300'000);
    const Run result = run({u"mt"_s}, text.toUtf8());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, lanyue::Translator(lanyue::tblMT).translated(text).toUtf8());
}

void TestCli::filesInTurn()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath(u"first.txt"_s), second = dir.filePath(u"second.txt"_s);
    for (const auto &[path, text] : {std::pair{first, "Abc\n"_ba}, std::pair{second, "Xyz\n"_ba}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    }
    const QString empty = dir.filePath(u"empty.txt"_s);
    // Creates an empty file, which must add nothing to the output.
    QVERIFY(QFile(empty).open(QIODevice::WriteOnly));
    // The order is first file, empty file, standard input ("-"), second file. The expected output
    // below is their translations in that same order.
    const Run result = run({u"mt"_s, first, empty, u"-"_s, second}, "Hello\n");
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QByteArray());
    QCOMPARE(result.out, "vst\nczggf\nstq\n"_ba);
}

void TestCli::errors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("outputFile");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("message");

    // A path under a directory that does not exist.
    const QString missing = u"/nonexistent/lanyue-test"_s;
    QTest::newRow("no direction") << QStringList() << QString() << 2 << QByteArray() << u"缺少翻译方向"_s;
    QTest::newRow("unknown direction") << QStringList{u"xx"_s} << QString() << 2 << QByteArray() << u"“xx”"_s;
    // The missing file gives exit code 1, but standard input is still translated, so out holds the
    // translation of Hello.
    QTest::newRow("missing file, the others still done")
        << QStringList{u"mt"_s, missing, u"-"_s} << QString() << 1 << "czggf"_ba << u"“%1”：文件不存在"_s.arg(missing);
    QTest::newRow("directory") << QStringList{u"mt"_s, u"/"_s, u"-"_s} << QString() << 1 << "czggf"_ba
                               << u"“/”：这是一个目录"_s;
    // /dev/full fails every write for lack of space, so the program must report the failed write
    // to standard output.
    QTest::newRow("full disk") << QStringList{u"mt"_s} << u"/dev/full"_s << 1 << QByteArray()
                               << u"无法写入标准输出：设备上没有空间"_s;
}

void TestCli::errors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, outputFile);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QString, message);

    // Every case feeds "Hello" without a line break.
    const Run result = run(arguments, "Hello", outputFile);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.out, output);
    const QString err = QString::fromUtf8(result.err);
    // Every error must start with the program's name prefix and contain the expected message.
    QVERIFY2(err.startsWith(u"lanyue-translate："_s) && err.contains(message), qPrintable(err));
    if (exitCode == 2) // a usage error ends with a one-line hint
        QVERIFY2(err.split(u'\n', Qt::SkipEmptyParts).last().contains(u"--help"_s), qPrintable(err));
}

// Standard input comes first and is held open while the next file is removed.
void TestCli::fileThatDisappearsBeforeItsTurn()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"soon-gone.txt"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("Abc") == 3);
    file.close();

    QProcess process;
    process.start(QStringLiteral(LANYUE_TRANSLATE), {u"mt"_s, u"-"_s, path});
    QVERIFY(process.waitForStarted());
    // Standard input comes before the file in the arguments, so the program reads it first and
    // reaches the file only after standard input closes.
    process.write("Hello");
    // Waits until the translation of Hello has appeared, so the program is known to be working on
    // standard input while the file still exists.
    QTRY_VERIFY(process.waitForReadyRead(100) || process.bytesAvailable() >= 5);
    // The file is removed before standard input is closed, so the program reaches it only after it
    // is gone.
    QVERIFY(QFile::remove(path));
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(10'000));

    // The missing file gives exit code 1, while the text from standard input is still written.
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(process.readAllStandardOutput(), "czggf"_ba);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(err.contains(u"“%1”：文件不存在"_s.arg(path)), qPrintable(err));
}

void TestCli::readerClosingEarlyEndsQuietly()
{
    QProcess pipeline;
    // Sends 50,000,000 bytes of "Hello" lines through mt into a head that keeps 5 bytes and then
    // exits. bash passes the program's path as $0 and exits with PIPESTATUS[2], which is the
    // translator's own status.
    pipeline.start(u"bash"_s, {u"-c"_s, u"yes Hello | head -c 50000000 | \"$0\" mt | head -c 5; exit ${PIPESTATUS[2]}"_s,
                                QStringLiteral(LANYUE_TRANSLATE)});
    QVERIFY(pipeline.waitForFinished(60'000));
    QCOMPARE(pipeline.readAllStandardOutput(), "czggf"_ba);
    QCOMPARE(pipeline.readAllStandardError(), QByteArray());
    // The translator must stop without an error message and with status 0 once its reader is gone.
    QCOMPARE(pipeline.exitCode(), 0);
}

void TestCli::helpAndVersion()
{
    const Run version = run({u"--version"_s});
    QCOMPARE(version.exitCode, 0);
    // The version line must match exactly, including its final line break.
    QCOMPARE(version.out, "lanyue-translate（澜岳对译）1.0.0.0\n"_ba);
    const Run help = run({u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.startsWith("用法：lanyue-translate mt|tm"));
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
