// What the user writes for a search, turned into bytes and a mask, and the matcher that finds
// them: a table of queries, and a table of buffers checked against a plain reference.

#include "drive/FindMatcher.h"
#include "drive/FindPattern.h"

#include <QTest>

// Lets the enum be the type of a test table's column, so that parse_data() can stream it in and
// QFETCH can take it out again.
Q_DECLARE_METATYPE(EFindKind)

namespace {

using Bytes = QList<int>;

Bytes ToList(const std::vector<std::uint8_t>& v)
{
    return Bytes(v.begin(), v.end());
}

// Turns a matcher row's text into bytes and mask with the parser under test. A text that does not
// parse ends the whole run, since an empty pattern would make the matcher's results meaningless.
SFindPattern Hex(const char* pszText)
{
    SFindPattern pattern;
    if (!ParseFindQuery(SFindQuery{EFindKind::Hex, QString::fromLatin1(pszText), false, {}}, pattern))
        qFatal("bad fixture pattern %s", pszText);
    return pattern;
}

// Every match, found the slow and obvious way.
std::vector<std::size_t> NaiveAll(const SFindPattern& pattern, const std::vector<std::uint8_t>& buf)
{
    std::vector<std::size_t> out;
    // The pattern's size is added to s, not taken from the buffer's size, because the sizes are
    // unsigned: eleven pattern bytes against ten would wrap to a huge bound, whereas 0 + 11 <= 10
    // simply ends the loop.
    for (std::size_t s = 0; s + pattern.Size() <= buf.size(); ++s) {
        bool bMatch = true;
        // The mask keeps the bits that count, and the pattern's other bits must be zero for the
        // comparison to hold. A? is stored as A0 with mask F0, so a buffer byte AB gives AB & F0 =
        // A0 and matches.
        for (std::size_t i = 0; i < pattern.Size() && bMatch; ++i)
            bMatch = (buf[s + i] & pattern.mask[i]) == pattern.bytes[i];
        if (bMatch)
            out.push_back(s);
    }
    return out;
}

} // namespace

class TestFindPattern : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void patternHex();
    void matcher_data();
    void matcher();
};

void TestFindPattern::parse_data()
{
    QTest::addColumn<EFindKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("utf16");
    QTest::addColumn<QString>("type");
    QTest::addColumn<Bytes>("bytes");  // empty: refused
    QTest::addColumn<Bytes>("mask");
    QTest::addColumn<QString>("why");

    const auto H = EFindKind::Hex;
    const auto T = EFindKind::Text;
    const auto V = EFindKind::Value;
    QTest::newRow("hex, blanks") << H << "12 ?? A? 34" << false << ""
                                 << Bytes{0x12, 0, 0xA0, 0x34} << Bytes{0xFF, 0, 0xF0, 0xFF} << "";
    QTest::newRow("hex, together") << H << "123f46" << false << "" << Bytes{0x12, 0x3F, 0x46} << Bytes{0xFF, 0xFF, 0xFF} << "";
    QTest::newRow("hex, low nibble, tabs") << H << "\t?4\t ??  " << false << "" << Bytes{0x04, 0} << Bytes{0x0F, 0} << "";
    // Blanks need not separate bytes: the four characters 3F4? are cut into the pairs 3F and 4?,
    // the second with only its high nibble in the mask.
    QTest::newRow("hex, mixed words") << H << "3F4? ??" << false << "" << Bytes{0x3F, 0x40, 0} << Bytes{0xFF, 0xF0, 0} << "";
    // The refusal quotes the whole word, not just the G that spoils it.
    QTest::newRow("hex, bad digit") << H << "12 A?G 34" << false << "" << Bytes{} << Bytes{} << "'A?G' is not a hex byte";
    QTest::newRow("hex, odd word") << H << "12 3" << false << "" << Bytes{} << Bytes{} << "'3' is not a hex byte";
    QTest::newRow("hex, 0x prefix") << H << "0x12" << false << "" << Bytes{} << Bytes{} << "'0x12' is not a hex byte";
    QTest::newRow("hex, blank") << H << "   " << false << "" << Bytes{} << Bytes{} << "empty pattern";
    QTest::newRow("text") << T << "FM " << false << "" << Bytes{'F', 'M', ' '} << Bytes{0xFF, 0xFF, 0xFF} << "";
    // é is U+00E9, so its code unit goes in as E9 00, low byte first, just as A becomes 41 00.
    QTest::newRow("text, UTF-16LE") << T << QString::fromUtf8("Aé") << true << ""
                                    << Bytes{'A', 0, 0xE9, 0} << Bytes{0xFF, 0xFF, 0xFF, 0xFF} << "";
    QTest::newRow("text, not ASCII") << T << QString::fromUtf8("Aé") << false << "" << Bytes{} << Bytes{}
                                     << QString::fromUtf8("'é' is not ASCII: search it as UTF-16");
    QTest::newRow("text, empty") << T << "" << true << "" << Bytes{} << Bytes{} << "empty pattern";
    QTest::newRow("u8") << V << "255" << false << "u8" << Bytes{0xFF} << Bytes{0xFF} << "";
    // A negative value is stored in two's complement: -2 in eight bits is 256 - 2 = 254, or FE.
    QTest::newRow("i8 negative") << V << "-2" << false << "i8" << Bytes{0xFE} << Bytes{0xFF} << "";
    // Without the le ending a value is laid out high byte first; the next row has the same number
    // with its bytes swapped.
    QTest::newRow("u16, high byte first") << V << "0x1234" << false << "u16" << Bytes{0x12, 0x34} << Bytes{0xFF, 0xFF} << "";
    QTest::newRow("u16le") << V << "0x1234" << false << "u16le" << Bytes{0x34, 0x12} << Bytes{0xFF, 0xFF} << "";
    QTest::newRow("i16 negative") << V << "-1" << false << "i16" << Bytes{0xFF, 0xFF} << Bytes{0xFF, 0xFF} << "";
    QTest::newRow("u32") << V << "0x01020304" << false << "u32" << Bytes{1, 2, 3, 4} << Bytes{0xFF, 0xFF, 0xFF, 0xFF} << "";
    // Blanks around the number are ignored. -2 in 32 bits is FFFFFFFE, whose low byte FE comes
    // first here.
    QTest::newRow("i32le") << V << " -2 " << false << "i32le" << Bytes{0xFE, 0xFF, 0xFF, 0xFF}
                           << Bytes{0xFF, 0xFF, 0xFF, 0xFF} << "";
    QTest::newRow("value too large") << V << "300" << false << "u8" << Bytes{} << Bytes{} << "300 does not fit u8 (0 to 255)";
    QTest::newRow("value no number") << V << "12z" << false << "u16" << Bytes{} << Bytes{} << "'12z' is no number";
    QTest::newRow("value, bad type") << V << "1" << false << "u9" << Bytes{} << Bytes{}
                                     << "'u9' is not a type (u8, i8, u16, i16, u32, i32; le appended for little-endian)";
    // A blank value is reported as an empty pattern, as in the hex rows, and not as text that is
    // no number.
    QTest::newRow("value, empty") << V << " " << false << "u16" << Bytes{} << Bytes{} << "empty pattern";
}

void TestFindPattern::parse()
{
    QFETCH(EFindKind, kind);
    QFETCH(QString, text);
    QFETCH(bool, utf16);
    QFETCH(QString, type);
    QFETCH(Bytes, bytes);
    QFETCH(Bytes, mask);
    QFETCH(QString, why);

    SFindPattern pattern{{9}, {9}};  // a refusal leaves it as it was
    QString strWhy;
    const bool bOk = ParseFindQuery(SFindQuery{kind, text, utf16, type}, pattern, &strWhy);
    // An empty bytes column marks a row that must be refused, so the expected result needs no
    // column of its own.
    QCOMPARE(bOk, !bytes.isEmpty());
    // On success the reason must stay empty, whatever the row's why column holds.
    QCOMPARE(strWhy, bOk ? QString() : why);
    QCOMPARE(ToList(pattern.bytes), bOk ? bytes : Bytes{9});
    QCOMPARE(ToList(pattern.mask), bOk ? mask : Bytes{9});
}

void TestFindPattern::patternHex()
{
    const std::uint8_t bytes[] = {0x3F, 0x46, 0x0D};
    QCOMPARE(PatternHex(bytes, 3), QStringLiteral("3F 46 0D"));
    // A count of zero gives an empty text, with no stray blank.
    QCOMPARE(PatternHex(bytes, 0), QString());
}

void TestFindPattern::matcher_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<Bytes>("buffer");
    QTest::addColumn<QList<int>>("matches");

    // 3F 46 stands at offsets 1, 4 and 8, but 4D follows only the first two. The rows that use
    // this buffer differ mainly in what they make of the pair at its end.
    const Bytes buf{0x10, 0x3F, 0x46, 0x4D, 0x3F, 0x46, 0x4D, 0x00, 0x3F, 0x46};
    QTest::newRow("plain, found twice, the tail cut") << "3F 46 4D" << buf << QList<int>{1, 4};
    QTest::newRow("wildcard at the start") << "?? 46" << buf << QList<int>{1, 4, 8};
    QTest::newRow("wildcard at the end") << "3F ??" << buf << QList<int>{1, 4, 8};
    // 46 is also at offset 9, but three bytes from there would end at 12 in a buffer of 10. A
    // wildcard still needs a byte to stand on.
    QTest::newRow("wildcard last, past the end") << "46 ?? ??" << buf << QList<int>{2, 5};
    QTest::newRow("nibbles only") << "?F 4?" << buf << QList<int>{1, 4, 8};
    // Nine bytes fit into ten at offsets 0 and 1 only. With no fixed bit anywhere in the pattern,
    // the matcher has nothing to look for and must still count the places.
    QTest::newRow("all wildcards") << "?? ?? ?? ?? ?? ?? ?? ?? ??" << buf << QList<int>{0, 1};
    QTest::newRow("overlapping") << "AA AA" << Bytes{0xAA, 0xAA, 0xAA, 0x00, 0xAA} << QList<int>{0, 1};
    QTest::newRow("overlapping, wildcards") << "AA ?? AA" << Bytes{0xAA, 0xAA, 0xAA, 0xAA, 0xAA} << QList<int>{0, 1, 2};
    // The pair 22 22 also stands at offsets 1 and 2, each time after a 22 whose low nibble is not
    // 1. The matcher has to go on past both to reach 31 22 22 at offset 3.
    QTest::newRow("anchor repeats before a mismatch") << "?1 22 22" << Bytes{0x22, 0x22, 0x22, 0x31, 0x22, 0x22}
                                                       << QList<int>{3};
    QTest::newRow("nothing found") << "3F 47" << buf << QList<int>{};
    QTest::newRow("longer than the buffer") << "10 3F 46 4D 3F 46 4D 00 3F 46 00" << buf << QList<int>{};
    QTest::newRow("whole buffer") << "10 3F 46 4D 3F 46 4D 00 3F 46" << buf << QList<int>{0};
}

void TestFindPattern::matcher()
{
    QFETCH(QString, pattern);
    QFETCH(Bytes, buffer);
    QFETCH(QList<int>, matches);

    const SFindPattern parsed = Hex(pattern.toLatin1().constData());
    const CFindMatcher matcher(parsed);
    std::vector<std::uint8_t> buf(buffer.begin(), buffer.end());
    const std::size_t n = buf.size();
    // The row's own list is checked against the reference first, so a mistake in the table shows
    // up here and not as a fault of the matcher.
    QCOMPARE(NaiveAll(parsed, buf), std::vector<std::size_t>(matches.begin(), matches.end()));

    const std::vector<std::size_t> all = matcher.All(buf.data(), n);
    QCOMPARE(QList<int>(all.begin(), all.end()), matches);
    // Next and Previous from every position agree with the list.
    for (std::size_t nFrom = 0; nFrom <= n + 1; ++nFrom) {
        // The list ascends, so the first start not below nFrom is the nearest. A match exactly at
        // nFrom counts for Next; the loop runs to n + 1 to try positions at and past the buffer's
        // end as well.
        auto next = std::find_if(all.begin(), all.end(), [&](std::size_t s) { return s >= nFrom; });
        QCOMPARE(matcher.Next(buf.data(), n, nFrom), next == all.end() ? CFindMatcher::npos : *next);
        // Previous takes only starts strictly below nFrom, though the match may reach beyond it.
        // With matches at 1 and 4, asking from 4 gives 4 for Next and 1 for Previous.
        auto prev = std::find_if(all.rbegin(), all.rend(), [&](std::size_t s) { return s < nFrom; });
        QCOMPARE(matcher.Previous(buf.data(), n, nFrom), prev == all.rend() ? CFindMatcher::npos : *prev);
    }
    // The third argument caps the number of matches returned; a row without matches could not show
    // that.
    if (!all.empty())
        QCOMPARE(matcher.All(buf.data(), n, 1).size(), std::size_t(1));
}

QTEST_GUILESS_MAIN(TestFindPattern)
#include "tst_FindPattern.moc"
