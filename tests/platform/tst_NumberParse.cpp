/*
 * Tests two number parsers that share a syntax: plain decimal digits, or hex digits after 0x.
 * ParseNumber yields a 32-bit value, while ParseScriptNumber also reports how many bytes the
 * number takes and upper-cases its text in place. Both are driven by tables of accepted and
 * refused texts.
 */
#include "platform/NumberParse.h"

#include <QTest>

#include <algorithm>

class TestNumberParse : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void scriptNumber_data();
    void scriptNumber();
};

void TestNumberParse::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<uint>("value");

    QTest::newRow("hex") << "0x8000" << true << 0x8000u;
    QTest::newRow("hex upper prefix") << "0X8000" << true << 0x8000u;
    QTest::newRow("hex lower digits") << "0xab" << true << 0xABu;
    QTest::newRow("decimal") << "32768" << true << 32768u;
    // Leading zeros do not mean octal: "0010" is ten, not eight.
    QTest::newRow("leading zeros decimal") << "0010" << true << 10u;
    QTest::newRow("zero") << "0" << true << 0u;
    QTest::newRow("hex zero") << "0x0" << true << 0u;
    // Twenty hex digits are fine here because overflow depends on the value, not on the length of
    // the text.
    QTest::newRow("many leading hex zeros") << "0x00000000000000008000" << true << 0x8000u;
    // Values beyond 32 bits are accepted and held at 0xFFFFFFFF instead of being refused or
    // wrapping round, which would give 0 here.
    QTest::newRow("hex too large") << "0x100000000" << true << 0xFFFFFFFFu;
    QTest::newRow("decimal too large") << "99999999999" << true << 0xFFFFFFFFu;
    QTest::newRow("max") << "4294967295" << true << 0xFFFFFFFFu;
    QTest::newRow("suffix h") << "8000h" << false << 0u;
    QTest::newRow("leading blank") << " 0x8000" << false << 0u;
    QTest::newRow("trailing blank") << "0x8000 " << false << 0u;
    QTest::newRow("prefix alone") << "0x" << false << 0u;
    QTest::newRow("empty") << "" << false << 0u;
    QTest::newRow("minus") << "-1" << false << 0u;
    QTest::newRow("plus") << "+5" << false << 0u;
    QTest::newRow("hex without prefix") << "FF" << false << 0u;
    // The explicit length 2 keeps the NUL in the string. Without it the text would be just "1" and
    // would parse.
    QTest::newRow("embedded NUL") << QString::fromLatin1("1\0", 2) << false << 0u;
    QTest::newRow("non-ascii digit") << QString::fromUtf8("１２") << false << 0u;
    // Letters whose Unicode upper case is ASCII are still no digits.
    QTest::newRow("ligature ff in hex") << QString::fromUtf8("0x8\uFB00" "0") << false << 0u;
    QTest::newRow("ligature ff alone") << QString::fromUtf8("0x\uFB00") << false << 0u;
    QTest::newRow("fullwidth x prefix") << QString::fromUtf8("0\uFF58" "12") << false << 0u;
}

void TestNumberParse::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(uint, value);
    // A recognisable start value reveals any write to the output when parsing fails.
    std::uint32_t n = 0xDEADBEEF;
    QCOMPARE(ParseNumber(text, n), ok);
    QCOMPARE(n, ok ? value : 0xDEADBEEFu);  // untouched on failure
}

void TestNumberParse::scriptNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<uint>("value");
    QTest::addColumn<int>("width");

    // For hex the width follows the digits as written, two per byte and rounded up: "0x123" has
    // three digits and takes 2 bytes, and "0x0012" also takes 2 although its value would fit in
    // one.
    QTest::newRow("1 hex digit") << "0x1" << true << 0x1u << 1;
    QTest::newRow("2 hex digits") << "0x12" << true << 0x12u << 1;
    QTest::newRow("3 hex digits") << "0x123" << true << 0x123u << 2;
    QTest::newRow("4 digits leading zeros") << "0x0012" << true << 0x12u << 2;
    QTest::newRow("5 hex digits") << "0x12345" << true << 0x12345u << 3;
    QTest::newRow("8 hex digits") << "0x12345678" << true << 0x12345678u << 4;
    QTest::newRow("lower case") << "0xab" << true << 0xABu << 1;
    // For decimal the width is the fewest bytes that hold the value, so 255 takes 1, 256 takes 2
    // and 65536 takes 3.
    QTest::newRow("decimal 255") << "255" << true << 255u << 1;
    QTest::newRow("decimal 256") << "256" << true << 256u << 2;
    QTest::newRow("decimal 65535") << "65535" << true << 65535u << 2;
    QTest::newRow("decimal 65536") << "65536" << true << 65536u << 3;
    QTest::newRow("decimal 16777216") << "16777216" << true << 16777216u << 4;
    // The value is capped first, and the capped value then needs 4 bytes.
    QTest::newRow("decimal huge") << "99999999999" << true << 0xFFFFFFFFu << 4;
    QTest::newRow("empty") << "" << false << 0u << 0;
    QTest::newRow("prefix only") << "0x" << false << 0u << 0;
    QTest::newRow("blank") << "0x12 " << false << 0u << 0;
    QTest::newRow("tab") << "0x8000\t0x12" << false << 0u << 0;
    QTest::newRow("ligature ff") << QString::fromUtf8("0x\uFB00") << false << 0u << 0;
}

void TestNumberParse::scriptNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(uint, value);
    QFETCH(int, width);
    std::uint32_t n = 0;
    int w = 0;
    // The parser changes the text it is given, so the check at the end looks at the result and not
    // at the table's row. It applies to refused texts as well.
    QCOMPARE(ParseScriptNumber(text, n, w), ok);
    // Value and width are compared only on success; for refused rows the table's zeros are not
    // used.
    if (ok) {
        QCOMPARE(n, value);
        QCOMPARE(w, width);
    }
    // Upper-cased in place, ASCII letters only.
    QVERIFY(std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'a' && c <= u'z'; }));
}

QTEST_GUILESS_MAIN(TestNumberParse)
#include "tst_NumberParse.moc"
