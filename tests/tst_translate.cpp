/*
 * Tests the letter translators: lanyue::Translator maps text through a 26-letter table over
 * UTF-16, and lanyue::Utf8Translator does the same on UTF-8 bytes that may arrive in pieces. Table
 * literals are checked against the index rule they follow, and malformed tables must throw
 * std::invalid_argument. The UTF-16 path is checked on hand-picked cases, on every code point
 * against readReference, and on odd characters placed at each offset of the vector path. The UTF-8
 * path is checked whole, split at every byte, and over a long pseudo-random text in fixed chunk
 * sizes through translateInChunks. Most checks share the one tblMT translator that demonToHeaven
 * builds on first use.
 */
#include <QTest>

#include "translate.h"
#include "unicodedata.h"
#include "utf8.h"

using namespace Qt::StringLiterals;
using lanyue::Translator;

class TestTranslate : public QObject
{
    Q_OBJECT

private slots:
    void tableFollowsIndexRule_data();
    void tableFollowsIndexRule();
    void malformedTableIsRefused_data();
    void malformedTableIsRefused();
    void translated_data();
    void translated();
    void demonToHeavenThenBackIsNotTheInput();
    void amongOtherTextAtEveryOffset_data();
    void amongOtherTextAtEveryOffset();
    void everyCodePointMatchesUnicodeData_data();
    void everyCodePointMatchesUnicodeData();
    void utf8_data();
    void utf8();
    void utf8LongTextInAnyChunks_data();
    void utf8LongTextInAnyChunks();
};

namespace {

// Wraps past 'z' by taking the index modulo 26, so letter(30) is 'e'; the table rule passes
// indexes up to 25 + 21 = 46.
char letter(int index) { return char('a' + index % 26); }

// The function-local static is built once, on the first call, and then serves every later test,
// including each Utf8Translator made from it.
const Translator &demonToHeaven()
{
    // The Translator constructor throws on a malformed table, so an error in tblMT would surface
    // at this point on first use.
    static const Translator translator(lanyue::tblMT);
    return translator;
}

// Translates UTF-8 in chunks of `chunk` bytes, carrying a cut-off sequence
// into the next chunk as a reader of a stream does.
QByteArray translateInChunks(const QByteArray &input, qsizetype chunk)
{
    const lanyue::Utf8Translator translator(demonToHeaven());
    QByteArray output, pending;
    // Callers must pass a positive chunk, or the loop never advances. The "at == 0" test lets an
    // empty input still make one final call.
    for (qsizetype at = 0; at < input.size() || at == 0; at += chunk) {
        pending += input.mid(at, chunk);
        // Example: with 10 bytes in chunks of 4, at takes the values 0, 4 and 8, and only the pass
        // at 8 is final, because 8 + 4 >= 10.
        const bool final = at + chunk >= input.size();
        // Sized from pending, not from the chunk, because pending also holds the bytes carried
        // over from the last pass.
        QByteArray out(lanyue::Utf8Translator::capacityFor(pending.size()), '\0');
        const auto [consumed, written] = translator.translate(pending.constData(), pending.size(), out.data(), final);
        output += out.left(written);
        // Only consumed bytes are dropped. A sequence cut off at the chunk's end stays in pending
        // and is joined to the front of the next chunk.
        pending.remove(0, consumed);
        if (final)
            break;
    }
    // Whatever the final call leaves unconsumed is appended unchanged. The utf8 test expects that
    // remainder to be empty.
    return output + pending;
}

} // namespace

void TestTranslate::tableFollowsIndexRule_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("rule");

    // Both tables were made by a rule over the letter index i; checking each
    // literal against it keeps a typo from hiding in 26 letters.
    QString mt, tm;
    for (int i = 0; i < 26; ++i) {
        // Worked through for i = 5: 5 % 4 is 1, so the letter is letter(22). For i = 3 the +21
        // branch applies, giving letter(24).
        mt += QLatin1Char(letter(i % 4 == 0 || i % 4 == 3 ? i + 21 : i + 17));
        tm += QLatin1Char(letter(i % 2 == 0 ? i + 18 : i + 20));
    }
    // The tables are read as Latin-1, so each byte becomes one QChar and a stray non-ASCII byte
    // would still show up in the comparison.
    QTest::newRow("tblMT") << QString::fromLatin1(lanyue::tblMT) << mt;
    QTest::newRow("tblTM") << QString::fromLatin1(lanyue::tblTM) << tm;
}

void TestTranslate::tableFollowsIndexRule()
{
    QFETCH(QString, table);
    QFETCH(QString, rule);
    QCOMPARE(table, rule);
}

void TestTranslate::malformedTableIsRefused_data()
{
    QTest::addColumn<QByteArray>("table");
    // Each row breaks exactly one rule: the length is not 26, or one character is not a lower-case
    // a-z letter.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("25 letters") << QByteArray("abcdefghijklmnopqrstuvwxy");
    QTest::newRow("27 letters") << QByteArray("abcdefghijklmnopqrstuvwxyza");
    QTest::newRow("upper-case letter") << QByteArray("Abcdefghijklmnopqrstuvwxyz");
    QTest::newRow("digit") << QByteArray("abcdefghijklmnopqrstuvwxy1");
}

void TestTranslate::malformedTableIsRefused()
{
    QFETCH(QByteArray, table);
    // The view takes the explicit size, so the empty row gives a zero-length view and not a null
    // pointer with some other length.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Translator(std::string_view(table.constData(), table.size())));
}

void TestTranslate::translated_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mt");
    QTest::addColumn<QString>("tm");

    QTest::newRow("empty") << u""_s << u""_s << u""_s;
    QTest::newRow("alphabet start") << u"abc"_s << u"vst"_s << u"svu"_s;
    QTest::newRow("alphabet end") << u"xyz"_s << u"stq"_s << u"rqt"_s;
    QTest::newRow("greeting with punctuation and digits")
        << u"Hello, World! 123"_s << u"czggf, nfigy! 123"_s << u"bwffg, oglfx! 123"_s;
    QTest::newRow("upper case is not kept, Chinese passes")
        << u"ABC 天族 xyz"_s << u"vst 天族 stq"_s << u"svu 天族 rqt"_s;
    QTest::newRow("no letter at all") << u"123 天族！\t"_s << u"123 天族！\t"_s << u"123 天族！\t"_s;
    QTest::newRow("no a-z letter: lower-cased only") << u"ÀÉΣ"_s << u"àéσ"_s << u"àéσ"_s;
    // Qt's QChar::toLower leaves İ alone; the simple mapping gives plain i.
    QTest::newRow("dotted capital I U+0130") << u"İ"_s << u"d"_s << u"a"_s;
    // The Kelvin sign lower-cases to an ASCII k, so it goes through the table as k does. The
    // full-width and Greek rows only lower-case, because their letters are not a-z.
    QTest::newRow("Kelvin sign U+212A") << u"\u212A"_s << u"b"_s << u"c"_s;
    QTest::newRow("final sigma has no special rule") << u"ΣΑΣ"_s << u"σασ"_s << u"σασ"_s;
    QTest::newRow("lower case growing in UTF-8, U+023A") << u"\u023A"_s << u"\u2C65"_s << u"\u2C65"_s;
    QTest::newRow("full-width letters are not a-z") << u"Ａｂ"_s << u"ａｂ"_s << u"ａｂ"_s;
    QTest::newRow("Deseret capital, a surrogate pair")
        << u"\U00010400a"_s << u"\U00010428v"_s << u"\U00010428s"_s;
    // A lone surrogate passes through unchanged, and the letters on either side of it are still
    // translated.
    QTest::newRow("lone high surrogate")
        << QStringView(u"A\xD801" "B").toString() << QStringView(u"v\xD801" "s").toString() << QStringView(u"s\xD801" "v").toString();
    QTest::newRow("lone low surrogate") << QStringView(u"\xDC00" "A").toString() << QStringView(u"\xDC00" "v").toString() << QStringView(u"\xDC00" "s").toString();
    QTest::newRow("high surrogate at the end") << QStringView(u"A\xD801").toString() << QStringView(u"v\xD801").toString() << QStringView(u"s\xD801").toString();
    QTest::newRow("pair in the wrong order")
        << QStringView(u"\xDC00\xD801").toString() << QStringView(u"\xDC00\xD801").toString() << QStringView(u"\xDC00\xD801").toString();
    QTest::newRow("byte-order mark") << u"\uFEFFAb"_s << u"\uFEFFvs"_s << u"\uFEFFsv"_s;
    QTest::newRow("right-to-left mark and Hebrew") << u"\u200FAb שלום"_s << u"\u200Fvs שלום"_s << u"\u200Fsv שלום"_s;
    QTest::newRow("combining acute stays after its letter") << u"A\u0301b"_s << u"v\u0301s"_s << u"s\u0301v"_s;
    QTest::newRow("NUL and line breaks") << QStringView(u"A\0\nB", 4).toString() << QStringView(u"v\0\ns", 4).toString() << QStringView(u"s\0\nv", 4).toString();
}

void TestTranslate::translated()
{
    QFETCH(QString, text);
    QFETCH(QString, mt);
    QFETCH(QString, tm);

    // A fresh Translator is built for each call, so this test does not rely on the shared static.
    QCOMPARE(Translator(lanyue::tblMT).translated(text), mt);
    QCOMPARE(Translator(lanyue::tblTM).translated(text), tm);
}

void TestTranslate::demonToHeavenThenBackIsNotTheInput()
{
    const QString text = u"xinan dianxin"_s;
    const QString there = Translator(lanyue::tblMT).translated(text);
    const QString back = Translator(lanyue::tblTM).translated(there);
    // The round trip does not return the input, so neither table is the inverse of the other.
    QCOMPARE(there, u"sdeve ydvesde"_s);
    QVERIFY(back != text);
}

void TestTranslate::amongOtherTextAtEveryOffset_data()
{
    QTest::addColumn<QString>("around");
    QTest::addColumn<QString>("aroundMT");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mt");
    QTest::newRow("full-width capital among Chinese") << u"天族，"_s << u"天族，"_s << u"Ａ"_s << u"ａ"_s;
    QTest::newRow("dotted capital I among Chinese") << u"天族，"_s << u"天族，"_s << u"İ"_s << u"d"_s;
    QTest::newRow("Deseret pair among Chinese") << u"天族，"_s << u"天族，"_s << u"\U00010400"_s << u"\U00010428"_s;
    QTest::newRow("lone high surrogate among Chinese")
        << u"天族，"_s << u"天族，"_s << QStringView(u"\xD801").toString() << QStringView(u"\xD801").toString();
    QTest::newRow("Latin-1 capital among ASCII") << u"ab "_s << u"vs "_s << u"À"_s << u"à"_s;
    QTest::newRow("Greek capital among Hangul") << u"한국"_s << u"한국"_s << u"Σ"_s << u"σ"_s;
    QTest::newRow("Kelvin sign among Arabic") << u"سلام"_s << u"سلام"_s << u"\u212A"_s << u"b"_s;
    QTest::newRow("ASCII capital among full-width forms") << u"，ｂ～"_s << u"，ｂ～"_s << u"Z"_s << u"q"_s;
}

// The vector path sorts the text a step of 32 units at a time by how much work
// it needs: one character that needs more goes at every offset of two steps.
void TestTranslate::amongOtherTextAtEveryOffset()
{
    QFETCH(QString, around);
    QFETCH(QString, aroundMT);
    QFETCH(QString, text);
    QFETCH(QString, mt);

    // Offsets 0 to 63 cover two 32-unit steps. Every around string is at least two units long, so
    // 64 repeats always reach the offset before left() cuts them, and 20 repeats after the text
    // make sure the odd character is followed by more text of the same kind.
    for (qsizetype offset = 0; offset < 64; ++offset) {
        const QString before = around.repeated(64).left(offset);
        const QString beforeMT = aroundMT.repeated(64).left(offset);
        const QString after = around.repeated(20), afterMT = aroundMT.repeated(20);
        QCOMPARE(demonToHeaven().translated(before + text + after), beforeMT + mt + afterMT);
    }
}

void TestTranslate::everyCodePointMatchesUnicodeData_data()
{
    QTest::addColumn<QByteArray>("table");
    // Exactly 26 bytes are copied from each table's data.
    QTest::newRow("tblMT") << QByteArray(lanyue::tblMT.data(), 26);
    QTest::newRow("tblTM") << QByteArray(lanyue::tblTM.data(), 26);
}

// Every code point through the UTF-16 path against UnicodeData.txt.
void TestTranslate::everyCodePointMatchesUnicodeData()
{
    QFETCH(QByteArray, table);
    const std::string_view letters(table.constData(), table.size());
    // readReference builds, from the letters, the list of code points, what each is expected to
    // become, and an error text that is empty on success.
    const Reference reference = readReference(letters);
    QVERIFY2(reference.error.isEmpty(), qPrintable(reference.error));

    const QString text = fromCodePoints(reference.codePoints);
    const QString expected = fromCodePoints(reference.expected);
    QCOMPARE(expected.size(), text.size()); // no mapping crosses the planes

    const QString result = Translator(letters).translated(text);
    // The size must match as well, so a pair that is split or dropped fails here before the
    // comparison by units.
    QCOMPARE(result.size(), text.size());
    QStringList mismatches;
    // Reporting stops after 20 mismatches so that a wholesale failure still prints a readable
    // message.
    for (qsizetype i = 0; i < text.size() && mismatches.size() < 20; ++i) {
        if (result[i] != expected[i])
            mismatches += u"U+%1: got %2, expected %3"_s.arg(text.mid(i, 2).toUcs4().first(), 4, 16, QChar(u'0'))
                              .arg(result[i].unicode(), 4, 16, QChar(u'0'))
                              .arg(expected[i].unicode(), 4, 16, QChar(u'0'));
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(u'\n')));
}

void TestTranslate::utf8_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("mt");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("greeting") << "Hello, World! 123"_ba << "czggf, nfigy! 123"_ba;
    QTest::newRow("Chinese passes") << "ABC 天族 xyz"_ba << "vst 天族 stq"_ba;
    QTest::newRow("NUL byte") << QByteArray("A\0B", 3) << QByteArray("v\0s", 3);
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" "Ab"_ba << "\xEF\xBB\xBF" "vs"_ba;
    QTest::newRow("right-to-left mark") << "\xE2\x80\x8F" "Ab"_ba << "\xE2\x80\x8F" "vs"_ba;
    QTest::newRow("combining acute") << "A\xCC\x81" "b"_ba << "v\xCC\x81" "s"_ba;
    // The lower-case form here takes more bytes than the input, and in the next row fewer, so
    // capacityFor has to leave room for the output to grow.
    QTest::newRow("lower case grows: U+023A to U+2C65") << "\xC8\xBA"_ba << "\xE2\xB1\xA5"_ba;
    QTest::newRow("lower case shrinks: U+2C6F to U+0250") << "\xE2\xB1\xAF"_ba << "\xC9\x90"_ba;
    QTest::newRow("Kelvin sign becomes a table letter") << "\xE2\x84\xAA"_ba << "b"_ba;
    QTest::newRow("dotted capital I") << "\xC4\xB0"_ba << "d"_ba;
    QTest::newRow("Deseret, 4 bytes") << "\xF0\x90\x90\x80"_ba << "\xF0\x90\x90\xA8"_ba;
    QTest::newRow("emoji") << "\xF0\x9F\x98\x80" "A"_ba << "\xF0\x9F\x98\x80v"_ba;
    QTest::newRow("stray continuation bytes") << "\x80\xBF" "A"_ba << "\x80\xBF" "v"_ba;
    // On the final call, a cut-off lead byte is copied out as it is and is not dropped.
    QTest::newRow("cut-off sequence at the end") << "A\xC3"_ba << "v\xC3"_ba;
    QTest::newRow("cut-off sequence before a letter") << "\xC3" "A"_ba << "\xC3" "v"_ba;
    QTest::newRow("cut-off 3-byte sequence before a letter") << "\xE2\x84" "A"_ba << "\xE2\x84" "v"_ba;
    // An overlong form must never be decoded into the letter it spells.
    QTest::newRow("overlong 2-byte A") << "\xC1\x81"_ba << "\xC1\x81"_ba;
    QTest::newRow("overlong 3-byte A") << "\xE0\x81\x81"_ba << "\xE0\x81\x81"_ba;
    QTest::newRow("overlong 4-byte A") << "\xF0\x80\x81\x81"_ba << "\xF0\x80\x81\x81"_ba;
    QTest::newRow("overlong 3-byte Latin capital") << "\xE0\x83\x80"_ba << "\xE0\x83\x80"_ba;
    QTest::newRow("encoded surrogate") << "\xED\xA0\x80"_ba << "\xED\xA0\x80"_ba;
    QTest::newRow("above U+10FFFF") << "\xF4\x90\x80\x80"_ba << "\xF4\x90\x80\x80"_ba;
    QTest::newRow("F5 to FF lead bytes") << "\xF5\x80\xFE\xFF"_ba << "\xF5\x80\xFE\xFF"_ba;
    // The first C3 has no continuation byte, so it is copied as it is. The following C3 80 then
    // decodes as U+00C0 and is lower-cased to C3 A0.
    QTest::newRow("cased lead, then a new lead") << "\xC3\xC3\x80"_ba << "\xC3\xC3\xA0"_ba;
}

// Whole, and split at every byte with the cut-off part carried over.
void TestTranslate::utf8()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, mt);

    // std::max keeps the chunk at 1 or more, so the empty row still makes its one final call.
    QCOMPARE(translateInChunks(input, std::max<qsizetype>(input.size(), 1)), mt);
    for (qsizetype split = 1; split < input.size(); ++split) {
        const lanyue::Utf8Translator translator(demonToHeaven());
        QByteArray first(lanyue::Utf8Translator::capacityFor(split), '\0');
        // A non-final call may hold back only the tail of an incomplete sequence, which is at most
        // 3 bytes.
        const auto [consumed, written] = translator.translate(input.constData(), split, first.data(), false);
        QVERIFY(split - qsizetype(consumed) <= 3);
        const QByteArray rest = input.mid(consumed);
        QByteArray second(lanyue::Utf8Translator::capacityFor(rest.size()), '\0');
        const auto last = translator.translate(rest.constData(), rest.size(), second.data(), true);
        // The final call has to take every remaining byte.
        QCOMPARE(qsizetype(last.consumed), rest.size());
        QCOMPARE(first.left(written) + second.left(last.written), mt);
    }
}

void TestTranslate::utf8LongTextInAnyChunks_data()
{
    QTest::addColumn<qsizetype>("chunk");
    QTest::newRow("whole") << qsizetype(0);
    QTest::newRow("1 byte") << qsizetype(1);
    QTest::newRow("7 bytes") << qsizetype(7);
    QTest::newRow("4 KiB") << qsizetype(4096);
}

// A long text puts every kind of character at every offset of the vector path.
void TestTranslate::utf8LongTextInAnyChunks()
{
    QFETCH(qsizetype, chunk);

    // Pieces that are not well formed are expected back byte for byte. Well-formed pieces are
    // expected as the UTF-16 path translates them.
    struct Piece { QByteArray bytes; bool wellFormed; };
    const Piece pieces[] = {
        {"abcdefghijklmnopqrstuvwxyz", true}, {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", true}, {" 123,.!", true},
        {"天族魔族", true}, {"\xC8\xBA", true}, {"\xE2\xB1\xAF", true}, {"\xC3\x89", true},
        {"\xE2\x84\xAA", true}, {"\xC4\xB0", true}, {"\xF0\x90\x90\x80", true}, {"\xEF\xBC\xA1", true},
        {"\xF0\x9F\x98\x80", true}, {"\xCE\xA3", true}, {"，。", true}, {"\xC1\x81", false}, {"\x80", false},
        {"\xEF\xBC", false},
        {"\xED\xA0\x80", false}, {"\xE0\x81\x81", false}, {"\xF4\x90\x80\x80", false},
    };
    QByteArray input, expected;
    // A linear congruential step with a fixed seed gives the same input on every run. The shift
    // uses the higher bits to pick a piece.
    quint32 state = 12345;
    while (input.size() < 200'000) {
        state = state * 1103515245u + 12345u;
        const Piece &piece = pieces[(state >> 16) % std::size(pieces)];
        input += piece.bytes;
        // The expected output is built piece by piece, so the whole input must translate to the
        // same bytes as its pieces translated one at a time.
        expected += piece.wellFormed ? demonToHeaven().translated(QString::fromUtf8(piece.bytes)).toUtf8()
                                     : piece.bytes;
    }
    // A chunk of 0 in the data stands for the whole input in one call, since translateInChunks
    // needs a positive chunk.
    QCOMPARE(translateInChunks(input, chunk ? chunk : input.size()), expected);
}

// The Qt test main runs without a GUI, because these tests create no widgets.
QTEST_GUILESS_MAIN(TestTranslate)
#include "tst_translate.moc"
