/*
 * Checks the fixed-width text of a hex dump line, its header, and the text made for copying. A
 * line has eight address digits, two groups of eight bytes from columns 11 and 37 with a dash
 * between them, and sixteen characters from column 63. The format tests compare whole lines with
 * literals, while the column tests check that the published column functions and the header agree
 * with what FormatLine() writes. Copied text follows other rules: its lines break at multiples of
 * sixteen, and addresses appear only when there is more than one line.
 */
#include "drive/HexLineFormat.h"

#include <QByteArray>
#include <QTest>

class TestHexLineFormat : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void everyByteKeepsTheLayout();
    void columnsAreWhereTheLineShowsEachByte();
    void unreadBytes_data();
    void unreadBytes();
    void headerStandsOverItsColumns();
    void copyText_data();
    void copyText();
};

void TestHexLineFormat::format_data()
{
    QTest::addColumn<uint>("address");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    // 7F, 80 and FF show as dots like the control bytes, while 20 shows as the blank it is.
    QTest::newRow("mixed printable and control")
        << 0x8010u << QByteArray::fromHex("0041427F207E80FF30310A0D617A2E09")
        << "00008010   00 41 42 7F 20 7E 80 FF - 30 31 0A 0D 61 7A 2E 09   .AB. ~..01..az..";
    // Built with a size because a string literal would end at its first zero.
    QTest::newRow("zeros at address 0")
        << 0u << QByteArray(16, '\0')
        << "00000000   00 00 00 00 00 00 00 00 - 00 00 00 00 00 00 00 00   ................";
    // The line ends at FFFFFFFF, the last address of 32 bits. The hex digits come out in upper
    // case however the fixture spells them.
    QTest::newRow("highest address, upper-case hex")
        << 0xFFFFFFF0u << QByteArray::fromHex("ABCDEFabcdef0123456789aAbBcCdDeE")
        << "FFFFFFF0   AB CD EF AB CD EF 01 23 - 45 67 89 AA BB CC DD EE   .......#Eg......";
    // 20 and 7E are the first and last bytes shown as themselves; their neighbours 1F and 7F turn
    // into dots.
    QTest::newRow("printable bounds 0x1F 0x20 0x7E 0x7F")
        << 0x43FFF0u << QByteArray::fromHex("1F207E7F1F207E7F1F207E7F1F207E7F")
        << "0043FFF0   1F 20 7E 7F 1F 20 7E 7F - 1F 20 7E 7F 1F 20 7E 7F   . ~.. ~.. ~.. ~.";
    QTest::newRow("text column")
        << 0x80000u << QByteArray("Palomir drive 01")
        << "00080000   50 61 6C 6F 6D 69 72 20 - 64 72 69 76 65 20 30 31   Palomir drive 01";
}

void TestHexLineFormat::format()
{
    QFETCH(uint, address);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    // FormatLine() is given only a pointer here and takes a full line from it, so a shorter row
    // would have it read past the array.
    QCOMPARE(bytes.size(), HEX_LINE_BYTES);
    const QString line = FormatLine(address, reinterpret_cast<const std::uint8_t*>(bytes.constData()));
    QCOMPARE(line, expected);
    QCOMPARE(line.size(), HEX_LINE_LENGTH);
}

// Every byte value lands in the same columns: a stray wide character would shift the caret
// and mouse geometry of the views.
void TestHexLineFormat::everyByteKeepsTheLayout()
{
    // The counter is an int because an eight-bit one would go from 255 back to 0 and never end the
    // loop.
    for (int by = 0; by < 256; ++by) {
        std::uint8_t bytes[HEX_LINE_BYTES];
        std::fill(std::begin(bytes), std::end(bytes), static_cast<std::uint8_t>(by));
        const QString line = FormatLine(0x12345678, bytes);
        QCOMPARE(line.size(), HEX_LINE_LENGTH);
        // Eight bytes of three columns each, less the last blank, take 23 columns from 11, so the
        // separator starts at 34.
        QCOMPARE(line.mid(34, 3), QStringLiteral(" - "));
        const QChar c = line.at(63);
        QCOMPARE(c, (by >= 0x20 && by <= 0x7E) ? QChar(by) : QChar('.'));
        QCOMPARE(line.mid(11, 2), QString::asprintf("%02X", by));
    }
}

void TestHexLineFormat::unreadBytes_data()
{
    QTest::addColumn<int>("read");
    QTest::addColumn<QString>("expected");

    // Zeros that were never read must not look like zeros that were.
    QTest::newRow("nothing read")
        << 0 << "00008010   ?? ?? ?? ?? ?? ?? ?? ?? - ?? ?? ?? ?? ?? ?? ?? ??                   ";
    QTest::newRow("first group read")
        << 8 << "00008010   00 41 42 7F 20 7E 80 FF - ?? ?? ?? ?? ?? ?? ?? ??   .AB. ~..        ";
    QTest::newRow("all but the last byte")
        << 15 << "00008010   00 41 42 7F 20 7E 80 FF - 30 31 0A 0D 61 7A 2E ??   .AB. ~..01..az. ";
    QTest::newRow("all read") << 16 << "00008010   00 41 42 7F 20 7E 80 FF - 30 31 0A 0D 61 7A 2E 09   .AB. ~..01..az..";
}

void TestHexLineFormat::unreadBytes()
{
    QFETCH(int, read);
    QFETCH(QString, expected);
    const QByteArray bytes = QByteArray::fromHex("0041427F207E80FF30310A0D617A2E09");
    // All sixteen bytes are there whatever the count says, so a formatter that ignored the count
    // would show real values where the row expects question marks.
    const QString line = FormatLine(0x8010, reinterpret_cast<const std::uint8_t*>(bytes.constData()), read);
    QCOMPARE(line, expected);
    QCOMPARE(line.size(), HEX_LINE_LENGTH);
}

// The views ink and place the caret by the published columns: they must be where the line
// shows each byte's digits and its character, and nothing else of a byte stands elsewhere.
void TestHexLineFormat::columnsAreWhereTheLineShowsEachByte()
{
    std::uint8_t bytes[HEX_LINE_BYTES];
    for (int i = 0; i < HEX_LINE_BYTES; ++i)
        bytes[i] = static_cast<std::uint8_t>('A' + i);  // "41".."50", 'A'..'P': no two alike
    const QString line = FormatLine(0x12345678, bytes);
    // Each byte's digits and character are blanked in this copy once they have been checked in the
    // line. Whatever is left at the end belongs to no byte, and that may only be the address and
    // the dash.
    QString rest = line;
    for (int b = 0; b < HEX_LINE_BYTES; ++b) {
        const QString strHex = QString::asprintf("%02X", bytes[b]);
        QCOMPARE(line.mid(HexDigitsColumn(b), 2), strHex);
        QCOMPARE(line.at(HexTextColumn(b)), QLatin1Char(char(bytes[b])));
        // Two characters replace two, so the columns of the bytes still to come do not shift.
        rest.replace(HexDigitsColumn(b), 2, QStringLiteral("  "));
        rest[HexTextColumn(b)] = QLatin1Char(' ');
    }
    QCOMPARE(rest.left(HEX_LINE_ADDRESS_DIGITS), QStringLiteral("12345678"));
    QCOMPARE(rest.mid(HEX_LINE_ADDRESS_DIGITS).trimmed(), QStringLiteral("-"));
}

void TestHexLineFormat::headerStandsOverItsColumns()
{
    const QString header = FormatHeaderLine();
    QCOMPARE(header.size(), HEX_LINE_LENGTH);
    // Each caption is where that byte's digits and character stand in every line.
    std::uint8_t bytes[HEX_LINE_BYTES];
    // Each byte holds its own index, so the digits of the line, 00 to 0F, are just what the header
    // should have above them.
    for (int i = 0; i < HEX_LINE_BYTES; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    const QString line = FormatLine(0x8000, bytes);
    for (int k = 0; k < HEX_LINE_LENGTH; ++k) {
        // Columns 11 to 60 hold the digits, where the header has a blank in place of the dash. The
        // columns before them and the gap at 61 and 62 must be blank; the text captions are left
        // to the check after the loop.
        if (k >= 11 && k < 61)
            QCOMPARE(header.at(k), line.at(k) == QLatin1Char('-') ? QLatin1Char(' ') : line.at(k));
        else if (k < 63)
            QCOMPARE(header.at(k), QLatin1Char(' '));
    }
    // Compared with a literal because the line itself shows dots here for the bytes 00 to 0F.
    QCOMPARE(header.mid(63), QStringLiteral("0123456789ABCDEF"));
}

void TestHexLineFormat::copyText_data()
{
    QTest::addColumn<uint>("address");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one byte") << 0x400013u << QByteArray::fromHex("ab") << "AB";
    QTest::newRow("within one line") << 0x400013u << QByteArray::fromHex("1234ab00ff") << "12 34 AB 00 FF";
    QTest::newRow("a whole line: no address")
        << 0x400010u << QByteArray::fromHex("000102030405060708090a0b0c0d0e0f")
        << "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F";
    // 40001E and 40001F are the last two bytes of their line, so the text stays without an
    // address; one byte more, as in the next row, brings addresses on both lines.
    QTest::newRow("up to the line's last byte") << 0x40001Eu << QByteArray::fromHex("1234") << "12 34";
    QTest::newRow("over a line end: each line with its address")
        << 0x40001Eu << QByteArray::fromHex("123456") << "0040001E: 12 34\n00400020: 56";
    // Lines break where the address is a multiple of sixteen, not after every sixteen bytes: from
    // 8008 the 32 bytes fall into 8, 16 and 8. The first address is that of the first byte, not
    // rounded down.
    QTest::newRow("three lines")
        << 0x8008u << QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f")
        << "00008008: 00 01 02 03 04 05 06 07\n"
           "00008010: 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17\n"
           "00008020: 18 19 1A 1B 1C 1D 1E 1F";
    QTest::newRow("two whole lines")
        << 0x8000u << QByteArray(32, '\x5a')
        << "00008000: 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A\n"
           "00008010: 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A 5A";
    // The end, FFFFFFFE + 2, wraps to 0 in 32 bits, and the two bytes must still count as lying on
    // one line.
    QTest::newRow("at the top of the address space")
        << 0xFFFFFFFEu << QByteArray::fromHex("0102") << "01 02";
    QTest::newRow("nothing") << 0x8000u << QByteArray() << "";
}

void TestHexLineFormat::copyText()
{
    QFETCH(uint, address);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(FormatCopyText(address, reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())),
             expected);
}

QTEST_APPLESS_MAIN(TestHexLineFormat)
#include "tst_HexLineFormat.moc"
