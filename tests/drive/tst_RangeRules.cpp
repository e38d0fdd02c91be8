/*
 * Checks the rules that turn typed addresses, ends, lengths and values into a range or a write, or
 * into a refusal. The tables feed text to CheckRange, CheckWriteAddress and CheckDriveWrite and
 * expect a status, where 0 means accepted, along with the resulting addresses or the field and
 * sentence of the refusal. SetRangeEnd sits in front of CheckRange in two of the tests and fills
 * in the range's end or length. Nothing here talks to a drive, and the slots share no state.
 */
#include "drive/DriveWrite.h"
#include "drive/RangeRules.h"

#include <QTest>

// Registers the enums so that they can serve as column types in addColumn and QFETCH. The macro
// has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(EDriveOperation)
Q_DECLARE_METATYPE(ERangeMode)
Q_DECLARE_METATYPE(ERefusalField)

class TestRangeRules : public QObject
{
    Q_OBJECT

private slots:
    void checkRange_data();
    void checkRange();
    void endArgument_data();
    void endArgument();
    void writeAddress_data();
    void writeAddress();
    void rangeRefusalReasons_data();
    void rangeRefusalReasons();
    void writeRefusalReasons_data();
    void writeRefusalReasons();
};

// In these rows 152 refuses the start, 153 the end address and 154 the length, typed or taken from
// the file. For a refused row the first and last columns are mere fillers that the test does not
// read.
void TestRangeRules::checkRange_data()
{
    QTest::addColumn<EDriveOperation>("op");
    QTest::addColumn<QString>("start");
    QTest::addColumn<ERangeMode>("mode");
    QTest::addColumn<QString>("endOrLength");  // the text of the mode's box
    QTest::addColumn<qulonglong>("fileLength");
    QTest::addColumn<uint>("status");
    QTest::addColumn<uint>("first");
    QTest::addColumn<uint>("last");

    const auto D = EDriveOperation::Download;
    const auto U = EDriveOperation::Upload;
    const auto E = ERangeMode::EndAddress;
    const auto L = ERangeMode::Length;
    const auto F = ERangeMode::FileLength;

    // Window edges.
    QTest::newRow("last byte of internal RAM") << D << "0xFFFF" << L << "1" << 0ull << 0u << 0xFFFFu << 0xFFFFu;
    // 0xFFFF + 2 - 1 is 0x10000, one past the window, while the row above with length 1 still
    // fits.
    QTest::newRow("length past internal RAM") << D << "0xFFFF" << L << "2" << 0ull << 154u << 0u << 0u;
    QTest::newRow("end past internal RAM") << D << "0xFFFF" << E << "0x10000" << 0ull << 153u << 0u << 0u;
    // 0x80000 is a good address in itself, but a range may not reach from one window into another.
    QTest::newRow("end in another window") << D << "0x8000" << E << "0x80000" << 0ull << 153u << 0u << 0u;
    // 0x80000 + 0x20000 - 1 = 0x9FFFF, exactly the window's end. The next row asks for 131073
    // bytes, which is 0x20001, and is refused.
    QTest::newRow("whole ROM") << D << "0x80000" << L << "0x20000" << 0ull << 0u << 0x80000u << 0x9FFFFu;
    QTest::newRow("ROM plus one") << D << "0x80000" << L << "131073" << 0ull << 154u << 0u << 0u;
    QTest::newRow("whole external RAM") << U << "0x400000" << E << "0x43FFFF" << 0ull << 0u << 0x400000u << 0x43FFFFu;

    // Which windows each operation allows.
    QTest::newRow("download reads ROM end") << D << "0x9FFFF" << L << "1" << 0ull << 0u << 0x9FFFFu << 0x9FFFFu;
    // The same address and length pass for a download in the row above, so it is the operation
    // that decides which windows count.
    QTest::newRow("upload refuses ROM") << U << "0x9FFFF" << L << "1" << 0ull << 152u << 0u << 0u;
    QTest::newRow("download below internal RAM") << D << "0x7FFF" << L << "1" << 0ull << 152u << 0u << 0u;
    QTest::newRow("upload below internal RAM") << U << "0x7FFF" << L << "1" << 0ull << 152u << 0u << 0u;
    QTest::newRow("download past external RAM") << D << "0x440000" << L << "1" << 0ull << 152u << 0u << 0u;
    QTest::newRow("upload past external RAM") << U << "0x440000" << L << "1" << 0ull << 152u << 0u << 0u;
    // The number needs more than 32 bits. It parses, but it is refused like any other start
    // outside the windows.
    QTest::newRow("saturated start") << D << "99999999999" << L << "1" << 0ull << 152u << 0u << 0u;

    // Lengths and ends.
    QTest::newRow("length 0") << D << "0x8000" << L << "0" << 0ull << 154u << 0u << 0u;
    // Added up in 32 bits, the last address would be 0x8000 + 0xFFFFFFFF - 1 = 0x7FFE, which lies
    // below the window's end. A check that trusted this sum would let the length through.
    QTest::newRow("length wraps 32 bits") << D << "0x8000" << L << "0xFFFFFFFF" << 0ull << 154u << 0u << 0u;
    // The end address is inclusive, so an end equal to the start is a range of one byte.
    QTest::newRow("end equals start") << D << "0x8000" << E << "0x8000" << 0ull << 0u << 0x8000u << 0x8000u;
    QTest::newRow("end below start") << D << "0x8010" << E << "0x800F" << 0ull << 153u << 0u << 0u;
    QTest::newRow("decimal length") << D << "32768" << L << "16" << 0ull << 0u << 0x8000u << 0x800Fu;

    // Parsing, and the order of the checks.
    QTest::newRow("start does not parse") << D << "8000h" << L << "1" << 0ull << 152u << 0u << 0u;
    // Both boxes are wrong, and the start is the one reported: it is checked first.
    QTest::newRow("empty start beats bad end") << D << "" << E << "" << 0ull << 152u << 0u << 0u;
    QTest::newRow("end does not parse") << D << "0x8000" << E << "0x" << 0ull << 153u << 0u << 0u;
    // Hex digits need the 0x in front; "FF" alone is read as decimal and fails.
    QTest::newRow("length does not parse") << D << "0x8000" << L << "FF" << 0ull << 154u << 0u << 0u;

    // The upload's file-length mode.
    QTest::newRow("empty file passes") << U << "0x8000" << F << "" << 0ull << 0u << 0x8000u << 0x7FFFu;
    // 0x40000 bytes from 0x400000 end at 0x43FFFF and fill the window exactly. One byte more is
    // refused in the next row.
    QTest::newRow("file fills the window") << U << "0x400000" << F << "" << 0x40000ull << 0u << 0x400000u << 0x43FFFFu;
    QTest::newRow("file one byte too long") << U << "0x400000" << F << "" << 0x40001ull << 154u << 0u << 0u;
    // Its low 32 bits would fit; a 4 GiB file never does.
    QTest::newRow("file past 4 GiB") << U << "0x8000" << F << "" << 0x100000001ull << 154u << 0u << 0u;
}

void TestRangeRules::checkRange()
{
    QFETCH(EDriveOperation, op);
    QFETCH(QString, start);
    QFETCH(ERangeMode, mode);
    QFETCH(QString, endOrLength);
    QFETCH(qulonglong, fileLength);
    QFETCH(uint, status);
    QFETCH(uint, first);
    QFETCH(uint, last);

    SRangeInput input;
    input.op = op;
    input.strStart = start;
    input.mode = mode;
    // The other mode's box holds something that would fail, to show it is not read.
    input.strEnd = mode == ERangeMode::EndAddress ? endOrLength : QStringLiteral("junk");
    // In file-length mode both boxes hold junk, so a pass shows that the file's length alone was
    // used.
    input.strLength = mode == ERangeMode::Length ? endOrLength : QStringLiteral("junk");
    input.nFileLength = fileLength;
    SRange range;
    QCOMPARE(CheckRange(input, range), status);
    // The range is looked at after an accepted check; what it holds after a refusal is not laid
    // down here.
    if (status == STATUS_OK) {
        QCOMPARE(range.nStart, first);
        QCOMPARE(range.nEnd, last);
    }
}

void TestRangeRules::endArgument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<uint>("status");
    QTest::addColumn<uint>("last");

    // From a start of 0x8000.
    QTest::newRow("end address") << "0x80FF" << 0u << 0x80FFu;
    QTest::newRow("length") << "+0x100" << 0u << 0x80FFu;
    QTest::newRow("decimal length") << "+16" << 0u << 0x800Fu;
    // The plus has already chosen a length, so the empty rest is a bad length (154) and not a bad
    // end address (153).
    QTest::newRow("plus alone is an empty length") << "+" << 154u << 0u;
    QTest::newRow("length 0") << "+0" << 154u << 0u;
    // One plus is taken off, and the "+1" that remains is not a number.
    QTest::newRow("two pluses") << "++1" << 154u << 0u;
    // Without a leading plus the text is an end address, so the failure is 153.
    QTest::newRow("minus is no length") << "-1" << 153u << 0u;
    QTest::newRow("end past the window") << "0x10000" << 153u << 0u;
}

void TestRangeRules::endArgument()
{
    QFETCH(QString, argument);
    QFETCH(uint, status);
    QFETCH(uint, last);

    SRangeInput input;
    input.op = EDriveOperation::Download;
    input.strStart = QStringLiteral("0x8000");
    // Sets the mode as well as the text: a leading plus means a length, anything else an end
    // address. That is why the test leaves input.mode alone.
    SetRangeEnd(input, argument);
    SRange range;
    QCOMPARE(CheckRange(input, range), status);
    if (status == STATUS_OK)
        QCOMPARE(range.nEnd, last);
}

void TestRangeRules::writeAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<uint>("status");
    QTest::addColumn<uint>("value");

    QTest::newRow("internal RAM first") << "0x8000" << 0u << 0x8000u;
    QTest::newRow("internal RAM last") << "0xFFFF" << 0u << 0xFFFFu;
    QTest::newRow("external RAM last") << "0x43FFFF" << 0u << 0x43FFFFu;
    // 4194304 is 0x400000, the first byte of external RAM.
    QTest::newRow("decimal") << "4194304" << 0u << 0x400000u;
    // ROM can be downloaded but not written, so a single write refuses it just as it refuses an
    // address between the windows. All refusals in this table share status 157, whether the text
    // is no number or the address is out of bounds.
    QTest::newRow("ROM first") << "0x80000" << 157u << 0u;
    QTest::newRow("ROM last") << "0x9FFFF" << 157u << 0u;
    QTest::newRow("below internal RAM") << "0x7FFF" << 157u << 0u;
    QTest::newRow("between windows") << "0x10000" << 157u << 0u;
    QTest::newRow("past external RAM") << "0x440000" << 157u << 0u;
    QTest::newRow("empty") << "" << 157u << 0u;
    QTest::newRow("suffix") << "8000h" << 157u << 0u;
    // This value needs 33 bits, and its low 32 bits are all zero. It must be refused and not cut
    // down.
    QTest::newRow("saturated") << "0x100000000" << 157u << 0u;
}

void TestRangeRules::writeAddress()
{
    QFETCH(QString, address);
    QFETCH(uint, status);
    std::uint32_t nAddress = 0;
    QCOMPARE(CheckWriteAddress(address, nAddress), status);
    // The value column matters for accepted addresses alone; refused rows carry a 0 there that is
    // not compared.
    if (status == STATUS_OK) {
        QFETCH(uint, value);
        QCOMPARE(nAddress, value);
    }
}

// Each refusal names the field at fault and what it allows, in full.
void TestRangeRules::rangeRefusalReasons_data()
{
    QTest::addColumn<EDriveOperation>("op");
    QTest::addColumn<QString>("start");
    QTest::addColumn<ERangeMode>("mode");
    QTest::addColumn<QString>("endOrLength");
    QTest::addColumn<qulonglong>("fileLength");
    QTest::addColumn<uint>("status");
    // The status cannot tell a typed length from a file that is too long, since both give 154. The
    // field does: Length for the first, File for the second.
    QTest::addColumn<ERefusalField>("field");
    QTest::addColumn<QString>("reason");

    const auto D = EDriveOperation::Download;
    const auto U = EDriveOperation::Upload;
    const auto E = ERangeMode::EndAddress;
    const auto L = ERangeMode::Length;
    const auto F = ERangeMode::FileLength;
    const QString all = QString::fromUtf8("0x8000\u2013" "0xFFFF, 0x80000\u2013" "0x9FFFF or 0x400000\u2013" "0x43FFFF");
    const QString ram = QString::fromUtf8("0x8000\u2013" "0xFFFF or 0x400000\u2013" "0x43FFFF");

    QTest::newRow("start between windows") << D << "0x10000" << L << "1" << 0ull << 152u << ERefusalField::Start
                                           << "Start must lie in " + all;
    QTest::newRow("upload start in ROM") << U << "0x80000" << L << "1" << 0ull << 152u << ERefusalField::Start
                                         << "Start must lie in " + ram;
    QTest::newRow("start empty") << D << "" << L << "1" << 0ull << 152u << ERefusalField::Start << "Start is empty";
    QTest::newRow("start not a number") << D << "8000h" << L << "1" << 0ull << 152u << ERefusalField::Start
                                        << "Start \"8000h\" is not a number: 0x and hex digits, or decimal digits";
    // The end is a good address in the right window, so the order of the two is the only fault,
    // and the message quotes both.
    QTest::newRow("end before start") << D << "0x8010" << E << "0x800F" << 0ull << 153u << ERefusalField::End
                                      << "End 0x800F lies before the start 0x8010";
    // 0x80000 is the first byte of ROM, but the window that counts is the one holding the start,
    // so the message gives 0xFFFF as the limit.
    QTest::newRow("end past the window") << D << "0xFFF0" << E << "0x80000" << 0ull << 153u << ERefusalField::End
                                         << "End 0x80000 lies past the window's end at 0xFFFF";
    QTest::newRow("end not a number") << D << "0x8000" << E << "0x" << 0ull << 153u << ERefusalField::End
                                      << "End \"0x\" is not a number: 0x and hex digits, or decimal digits";
    QTest::newRow("length past ROM") << D << "0x80000" << L << "0x50000" << 0ull << 154u << ERefusalField::Length
                                     << "Length 0x50000 runs past the window's end at 0x9FFFF";
    // The length was typed as "2" and comes back as 0x2: a number that parsed is shown in hex,
    // while text that did not parse is quoted as typed.
    QTest::newRow("decimal length shown in hex") << D << "0xFFFF" << L << "2" << 0ull << 154u << ERefusalField::Length
                                                 << "Length 0x2 runs past the window's end at 0xFFFF";
    QTest::newRow("length wraps 32 bits") << D << "0x8000" << L << "0xFFFFFFFF" << 0ull << 154u << ERefusalField::Length
                                          << "Length 0xFFFFFFFF runs past the window's end at 0xFFFF";
    // Zero gets a sentence of its own, because it does not run past anything.
    QTest::newRow("length 0") << D << "0x8000" << L << "0" << 0ull << 154u << ERefusalField::Length
                              << "Length must be at least 1";
    // Two bytes from 0x43FFFF would need 0x440000 as well, which is outside the window.
    QTest::newRow("file past the window") << U << "0x43FFFF" << F << "" << 2ull << 154u << ERefusalField::File
                                          << "File length 0x2 runs past the window's end at 0x43FFFF";
    // The full length appears in the message. Cut to 32 bits it would read 0x1, a size that fits
    // easily.
    QTest::newRow("file past 4 GiB") << U << "0x8000" << F << "" << 0x100000001ull << 154u << ERefusalField::File
                                     << "File length 0x100000001 runs past the window's end at 0xFFFF";
}

void TestRangeRules::rangeRefusalReasons()
{
    QFETCH(EDriveOperation, op);
    QFETCH(QString, start);
    QFETCH(ERangeMode, mode);
    QFETCH(QString, endOrLength);
    QFETCH(qulonglong, fileLength);
    QFETCH(uint, status);
    QFETCH(ERefusalField, field);
    QFETCH(QString, reason);

    SRangeInput input;
    input.op = op;
    input.strStart = start;
    // This form takes the mode as given instead of reading it from a plus sign. In file-length
    // mode the text is empty and the length comes from nFileLength.
    SetRangeEnd(input, mode, endOrLength);
    input.nFileLength = fileLength;
    SRange range;
    SRefusal refusal;
    // The refusal pointer is optional: checkRange() and endArgument() call this without it and get
    // the status alone.
    QCOMPARE(CheckRange(input, range, &refusal), status);
    // The status is both returned and stored in the refusal, and the two must agree.
    QCOMPARE(refusal.status, EStatusCode(status));
    QCOMPARE(refusal.field, field);
    QCOMPARE(refusal.strReason, reason);
}

void TestRangeRules::writeRefusalReasons_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("sixteenBits");
    QTest::addColumn<uint>("status");
    QTest::addColumn<ERefusalField>("field");
    QTest::addColumn<QString>("reason");

    const QString ram = QString::fromUtf8("0x8000\u2013" "0xFFFF or 0x400000\u2013" "0x43FFFF");
    // In the three address rows the value "1" is good, and in the value rows the address is good,
    // so each refusal has one possible cause.
    QTest::newRow("address in ROM") << "0x80000" << "1" << false << 157u << ERefusalField::Address
                                    << "Address must lie in " + ram;
    QTest::newRow("address not a number") << "zz" << "1" << false << 157u << ERefusalField::Address
                                          << "Address \"zz\" is not a number: 0x and hex digits, or decimal digits";
    // A 16-bit write takes two bytes, 0xFFFF and 0x10000, and the second lies outside the window.
    // The address is blamed here and not the value, since a write of 8 bits would be accepted at
    // the same place.
    QTest::newRow("16 bits at the window's end") << "0xFFFF" << "1" << true << 157u << ERefusalField::Address
                                                 << "A 16-bit write at 0xFFFF runs past the window's end";
    QTest::newRow("value empty") << "0x8000" << "" << false << 158u << ERefusalField::Value << "Value is empty";
    // 0x1234 is too large for one byte, and the message gives the width asked for with its limits.
    // The same value would pass as 16 bits, so the next row needs a fifth hex digit to fail.
    QTest::newRow("value too wide for 8 bits") << "0x8000" << "0x1234" << false << 158u << ERefusalField::Value
                                               << QString::fromUtf8("Value 0x1234 does not fit in 8 bits (0x0\u2013" "0xFF)");
    QTest::newRow("value too wide for 16 bits") << "0x8000" << "0x12345" << true << 158u << ERefusalField::Value
                                                << QString::fromUtf8("Value 0x12345 does not fit in 16 bits (0x0\u2013" "0xFFFF)");
}

void TestRangeRules::writeRefusalReasons()
{
    QFETCH(QString, address);
    QFETCH(QString, value);
    QFETCH(bool, sixteenBits);
    QFETCH(uint, status);
    QFETCH(ERefusalField, field);
    QFETCH(QString, reason);

    SDriveWrite write;
    SRefusal refusal;
    // The width is passed along because it affects both checks: how many bytes must fit in the
    // window and how large the value may be.
    QCOMPARE(CheckDriveWrite(address, value, sixteenBits, write, &refusal), status);
    QCOMPARE(refusal.field, field);
    QCOMPARE(refusal.strReason, reason);
}

// These checks work on text and numbers alone, so the slots run without an application object.
QTEST_APPLESS_MAIN(TestRangeRules)
#include "tst_RangeRules.moc"
