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
    void unreadBytes_data();
    void unreadBytes();
};

void TestHexLineFormat::format_data()
{
    QTest::addColumn<uint>("address");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("mixed printable and control")
        << 0x8010u << QByteArray::fromHex("0041427F207E80FF30310A0D617A2E09")
        << "00008010   00 41 42 7F 20 7E 80 FF - 30 31 0A 0D 61 7A 2E 09   .AB. ~..01..az..";
    QTest::newRow("zeros at address 0")
        << 0u << QByteArray(16, '\0')
        << "00000000   00 00 00 00 00 00 00 00 - 00 00 00 00 00 00 00 00   ................";
    QTest::newRow("highest address, upper-case hex")
        << 0xFFFFFFF0u << QByteArray::fromHex("ABCDEFabcdef0123456789aAbBcCdDeE")
        << "FFFFFFF0   AB CD EF AB CD EF 01 23 - 45 67 89 AA BB CC DD EE   .......#Eg......";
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
    QCOMPARE(bytes.size(), HEX_LINE_BYTES);
    const QString line = FormatLine(address, reinterpret_cast<const std::uint8_t*>(bytes.constData()));
    QCOMPARE(line, expected);
    QCOMPARE(line.size(), HEX_LINE_LENGTH);
}

// Every byte value lands in the same columns: a stray wide character would shift the caret
// and mouse geometry of the views.
void TestHexLineFormat::everyByteKeepsTheLayout()
{
    for (int by = 0; by < 256; ++by) {
        std::uint8_t bytes[HEX_LINE_BYTES];
        std::fill(std::begin(bytes), std::end(bytes), static_cast<std::uint8_t>(by));
        const QString line = FormatLine(0x12345678, bytes);
        QCOMPARE(line.size(), HEX_LINE_LENGTH);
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
    const QString line = FormatLine(0x8010, reinterpret_cast<const std::uint8_t*>(bytes.constData()), read);
    QCOMPARE(line, expected);
    QCOMPARE(line.size(), HEX_LINE_LENGTH);
}

QTEST_APPLESS_MAIN(TestHexLineFormat)
#include "tst_HexLineFormat.moc"
