/*
 * Tests typed values as a user would write them, such as "i16le" with "-2". ParseValueType reads
 * the type name into width, sign and byte order, EncodeValue turns a number's text into bytes of
 * that type or gives a reason for refusing, and DecodeValue reads the bytes back. The tests go
 * through text, bytes and number and back again, with the limits of the types among the cases.
 */
#include "platform/ValueType.h"

#include <QTest>

class TestValueType : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void encode_data();
    void encode();
};

void TestValueType::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<bool>("little");

    // A name is u or i, a width of 8, 16 or 32, and optionally "le". Without the suffix the high
    // byte comes first, and a single byte takes no suffix at all.
    QTest::newRow("u8") << "u8" << true << 1 << false << false;
    QTest::newRow("i8") << "i8" << true << 1 << true << false;
    QTest::newRow("u16 drive order") << "u16" << true << 2 << false << false;
    QTest::newRow("i16le") << "i16le" << true << 2 << true << true;
    QTest::newRow("u32le") << "u32le" << true << 4 << false << true;
    QTest::newRow("i32") << "i32" << true << 4 << true << false;
    QTest::newRow("one byte has no order") << "u8le" << false << 0 << false << false;
    QTest::newRow("upper case") << "U16" << false << 0 << false << false;
    QTest::newRow("s16 is not a type") << "s16" << false << 0 << false << false;
    QTest::newRow("width 24") << "u24" << false << 0 << false << false;
    QTest::newRow("be suffix") << "u16be" << false << 0 << false << false;
    QTest::newRow("empty") << "" << false << 0 << false << false;
    QTest::newRow("le alone") << "le" << false << 0 << false << false;
}

void TestValueType::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    const std::optional<SValueType> type = ParseValueType(text);
    QCOMPARE(type.has_value(), ok);
    // Refused names stop here, as there is no type whose fields could be compared.
    if (!ok)
        return;
    QFETCH(int, bytes);
    QFETCH(bool, isSigned);
    QFETCH(bool, little);
    QCOMPARE(type->nBytes, bytes);
    QCOMPARE(type->bSigned, isSigned);
    QCOMPARE(type->bLittle, little);
    // The name made from the parsed type must equal the input, so each accepted type has one
    // spelling.
    QCOMPARE(ValueTypeName(*type), text);
}

void TestValueType::encode_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("bytes");  // empty: refused
    QTest::addColumn<qint64>("decoded");

    QTest::newRow("u16 high byte first") << "u16" << "0x1234" << QByteArray("\x12\x34", 2) << qint64(0x1234);
    QTest::newRow("u16le") << "u16le" << "0x1234" << QByteArray("\x34\x12", 2) << qint64(0x1234);
    QTest::newRow("u32 decimal") << "u32" << "305419896" << QByteArray("\x12\x34\x56\x78", 4) << qint64(0x12345678);
    // The decoded value is 64 bits wide so that 4294967295 stays positive while signed types can
    // still give negative numbers.
    QTest::newRow("u32 max") << "u32" << "4294967295" << QByteArray("\xFF\xFF\xFF\xFF", 4) << qint64(0xFFFFFFFF);
    QTest::newRow("i8 minus one") << "i8" << "-1" << QByteArray("\xFF", 1) << qint64(-1);
    // The length must be given, as the second byte is zero and would otherwise end the literal
    // after one byte.
    QTest::newRow("i16 min") << "i16" << "-32768" << QByteArray("\x80\x00", 2) << qint64(-32768);
    QTest::newRow("i32le negative") << "i32le" << "-2" << QByteArray("\xFE\xFF\xFF\xFF", 4) << qint64(-2);
    // Hex is taken as a bit pattern, so 0xFFFF fits an i16 and reads back as -1. Decimal is
    // checked against the signed range, which is why 128 is refused for i8.
    QTest::newRow("i16 hex bit pattern") << "i16" << "0xFFFF" << QByteArray("\xFF\xFF", 2) << qint64(-1);
    QTest::newRow("u8 too large") << "u8" << "256" << QByteArray() << qint64(0);
    QTest::newRow("i8 too large") << "i8" << "128" << QByteArray() << qint64(0);
    QTest::newRow("i8 too small") << "i8" << "-129" << QByteArray() << qint64(0);
    QTest::newRow("u16 minus") << "u16" << "-1" << QByteArray() << qint64(0);
    // The number syntax alone would saturate these at 0xFFFFFFFF.
    QTest::newRow("u32 hex too large") << "u32" << "0x100000000" << QByteArray() << qint64(0);
    QTest::newRow("u32 decimal too large") << "u32" << "4294967296" << QByteArray() << qint64(0);
    QTest::newRow("not a number") << "u8" << "12g" << QByteArray() << qint64(0);
    QTest::newRow("minus alone") << "i8" << "-" << QByteArray() << qint64(0);
    QTest::newRow("double minus") << "i8" << "--1" << QByteArray() << qint64(0);
    QTest::newRow("blank") << "u8" << " 1" << QByteArray() << qint64(0);
}

void TestValueType::encode()
{
    QFETCH(QString, type);
    QFETCH(QString, value);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, decoded);

    // The optional is dereferenced without a check, so each row's type must be a name that
    // ParseValueType accepts.
    const SValueType valueType = *ParseValueType(type);
    // Four bytes hold the widest type; narrower ones use only the first nBytes.
    std::uint8_t out[4] = {};
    QString strWhy;
    const bool bOk = EncodeValue(valueType, value, out, &strWhy);
    QCOMPARE(bOk, !bytes.isEmpty());
    if (!bOk) {
        // The reason for a refusal must mention the value or the type, so that the user can tell
        // which input was meant.
        QVERIFY2(strWhy.contains(value) || strWhy.contains(type), qPrintable(strWhy));
        return;
    }
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out), valueType.nBytes), bytes);
    QCOMPARE(DecodeValue(valueType, out), decoded);
}

// Nothing here needs an event loop or an application object, so the test runs without one.
QTEST_APPLESS_MAIN(TestValueType)
#include "tst_ValueType.moc"
