#include <QFile>
#include <QTest>

#include "translate.h"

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
    void everyCodePointMatchesUnicodeData_data();
    void everyCodePointMatchesUnicodeData();
};

namespace {
char letter(int index) { return char('a' + index % 26); }
} // namespace

void TestTranslate::tableFollowsIndexRule_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("rule");

    // Both tables were made by a rule over the letter index i; checking each
    // literal against it keeps a typo from hiding in 26 letters.
    QString mt, tm;
    for (int i = 0; i < 26; ++i) {
        mt += QLatin1Char(letter(i % 4 == 0 || i % 4 == 3 ? i + 21 : i + 17));
        tm += QLatin1Char(letter(i % 2 == 0 ? i + 18 : i + 20));
    }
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
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("25 letters") << QByteArray("abcdefghijklmnopqrstuvwxy");
    QTest::newRow("27 letters") << QByteArray("abcdefghijklmnopqrstuvwxyza");
    QTest::newRow("upper-case letter") << QByteArray("Abcdefghijklmnopqrstuvwxyz");
    QTest::newRow("digit") << QByteArray("abcdefghijklmnopqrstuvwxy1");
}

void TestTranslate::malformedTableIsRefused()
{
    QFETCH(QByteArray, table);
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
    QTest::newRow("Kelvin sign U+212A") << u"\u212A"_s << u"b"_s << u"c"_s;
    QTest::newRow("final sigma has no special rule") << u"ΣΑΣ"_s << u"σασ"_s << u"σασ"_s;
    QTest::newRow("lower case growing in UTF-8, U+023A") << u"\u023A"_s << u"\u2C65"_s << u"\u2C65"_s;
    QTest::newRow("full-width letters are not a-z") << u"Ａｂ"_s << u"ａｂ"_s << u"ａｂ"_s;
    QTest::newRow("Deseret capital, a surrogate pair")
        << u"\U00010400a"_s << u"\U00010428v"_s << u"\U00010428s"_s;
    QTest::newRow("lone high surrogate")
        << QStringView(u"A\xD801" "B").toString() << QStringView(u"v\xD801" "s").toString() << QStringView(u"s\xD801" "v").toString();
    QTest::newRow("lone low surrogate") << QStringView(u"\xDC00" "A").toString() << QStringView(u"\xDC00" "v").toString() << QStringView(u"\xDC00" "s").toString();
    QTest::newRow("high surrogate at the end") << QStringView(u"A\xD801").toString() << QStringView(u"v\xD801").toString() << QStringView(u"s\xD801").toString();
    QTest::newRow("pair in the wrong order")
        << QStringView(u"\xDC00\xD801").toString() << QStringView(u"\xDC00\xD801").toString() << QStringView(u"\xDC00\xD801").toString();
    QTest::newRow("NUL and line breaks") << QStringView(u"A\0\nB", 4).toString() << QStringView(u"v\0\ns", 4).toString() << QStringView(u"s\0\nv", 4).toString();
}

void TestTranslate::translated()
{
    QFETCH(QString, text);
    QFETCH(QString, mt);
    QFETCH(QString, tm);

    QCOMPARE(Translator(lanyue::tblMT).translated(text), mt);
    QCOMPARE(Translator(lanyue::tblTM).translated(text), tm);
}

void TestTranslate::demonToHeavenThenBackIsNotTheInput()
{
    const QString text = u"xinan dianxin"_s;
    const QString there = Translator(lanyue::tblMT).translated(text);
    const QString back = Translator(lanyue::tblTM).translated(there);
    QCOMPARE(there, u"sdeve ydvesde"_s);
    QVERIFY(back != text);
}

void TestTranslate::everyCodePointMatchesUnicodeData_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::newRow("tblMT") << QByteArray(lanyue::tblMT.data(), 26);
    QTest::newRow("tblTM") << QByteArray(lanyue::tblTM.data(), 26);
}

// Every code point through the UTF-16 path against UnicodeData.txt's simple
// lower-case mapping (field 13) followed by the table.
void TestTranslate::everyCodePointMatchesUnicodeData()
{
    QFETCH(QByteArray, table);

    QFile data(QStringLiteral(UNICODE_DATA));
    QVERIFY2(data.open(QIODevice::ReadOnly), qPrintable(u"cannot read "_s + data.fileName()));
    std::vector<char32_t> lower(0x110000);
    for (char32_t c = 0; c < lower.size(); ++c)
        lower[c] = c;
    int mappings = 0;
    while (!data.atEnd()) {
        const QList<QByteArray> fields = data.readLine().split(';');
        QVERIFY(fields.size() >= 14);
        if (!fields[13].isEmpty()) {
            lower[fields[0].toUInt(nullptr, 16)] = fields[13].toUInt(nullptr, 16);
            ++mappings;
        }
    }
    QVERIFY(mappings > 1000);

    QString text, expected;
    for (char32_t c = 0; c < lower.size(); ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue; // not characters; lone surrogates have their own rows
        char32_t translated = lower[c];
        if (translated >= U'a' && translated <= U'z')
            translated = char32_t(table[int(translated - U'a')]);
        text += QString::fromUcs4(&c, 1);
        expected += QString::fromUcs4(&translated, 1);
    }
    QCOMPARE(expected.size(), text.size()); // no mapping crosses the planes

    const QString result = Translator(std::string_view(table.constData(), table.size())).translated(text);
    QCOMPARE(result.size(), text.size());

    QStringList mismatches;
    for (qsizetype i = 0; i < text.size() && mismatches.size() < 20; ++i) {
        if (result[i] != expected[i])
            mismatches += u"U+%1: got %2, expected %3"_s.arg(text.mid(i, 2).toUcs4().first(), 4, 16, QChar(u'0'))
                              .arg(result[i].unicode(), 4, 16, QChar(u'0'))
                              .arg(expected[i].unicode(), 4, 16, QChar(u'0'));
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestTranslate)
#include "tst_translate.moc"
