/*
 * Checks that label text turns into SLabel records and back, and that bad text is refused with an
 * exact message. Most tests hand byte arrays straight to ParseLabels and look at the labels,
 * notes, error text and line number it returns; the round trip feeds those labels to FormatLabels
 * and expects the same bytes again. The refusal table pairs one bad line with its line number and
 * wording. The file test goes through a temporary directory of its own, so the slots share no
 * state and can run in any order.
 */
#include "drive/LabelsFile.h"
#include "tests/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(SLabel)

namespace {

// Builds an expected label for comparison with a parsed one. The notes stay empty, so a test that
// expects comment lines before a label must fill them in itself.
SLabel Label(const char* pszName, std::uint32_t nAddress, std::uint32_t nLength,
             const char* pszType = nullptr, const char* pszComment = "")
{
    SLabel label;
    label.strName = QString::fromUtf8(pszName);
    label.nAddress = nAddress;
    label.nLength = nLength;
    // Without a type name the label keeps its default type, which is what the parser must give for
    // a line such as "32770 _flag".
    if (pszType != nullptr)
        label.type = ParseValueType(QString::fromLatin1(pszType));
    label.strComment = QString::fromUtf8(pszComment);
    return label;
}

} // namespace

class TestLabelsFile : public QObject
{
    Q_OBJECT

private slots:
    void handWrittenFile();
    void roundTrip();
    // QtTest pairs this with refusals() by name: the rows are filled here, then refusals() runs
    // once for each row.
    void refusals_data();
    void refusals();
    void files();
};

void TestLabelsFile::handWrittenFile()
{
    // Blanks, tabs, CR LF, comment lines, a missing last line end, the default lengths.
    const QByteArray text = "# drive notes\r\n"
                            "\r\n"
                            "0x8100 tick_count u32le  # ms since power-up\r\n"
                            "   # indented comment\n"
                            "\t0x400000+0x200\tframe_buffer\n"
                            "32770 _flag\n"
                            "0x80000+16 rom.hdr i16 #  header: id # version  \n"
                            "0x9FFFE last_word u16";
    // The second argument is the name that error messages open with. The text itself comes from
    // the byte array.
    const SLabelsRead read = ParseLabels(text, QStringLiteral("notes.txt"));
    QVERIFY2(read.IsOk(), qPrintable(read.strError));
    QCOMPARE(read.nLine, 0u);
    // Where the text gives no length, the type sets it: 4 for u32le, 2 for u16, and 1 with no type
    // at all. A written length wins, so rom.hdr covers 16 bytes although i16 needs 2. Decimal
    // 32770 is 0x8002. A comment loses its # and the blanks at both ends, but a second # inside it
    // is plain text.
    std::vector<SLabel> expected{
        Label("tick_count", 0x8100, 4, "u32le", "ms since power-up"),
        Label("frame_buffer", 0x400000, 0x200),
        Label("_flag", 0x8002, 1),
        Label("rom.hdr", 0x80000, 16, "i16", "header: id # version"),
        Label("last_word", 0x9FFFE, 2, "u16"),
    };
    // The comment and blank lines travel with the label after them.
    expected[0].notes = QStringList{"# drive notes", ""};
    // Notes keep their leading blanks, unlike a label's own comment, but not the CR of a CR LF
    // line end.
    expected[1].notes = QStringList{"   # indented comment"};
    // The sizes must match first, because the loop indexes read.labels up to the expected count.
    QCOMPARE(read.labels.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        QCOMPARE(read.labels[i], expected[i]);

    // An empty file, or one of comments only, holds no labels and is no error.
    for (const QByteArray& empty : {QByteArray(), QByteArray("\n\n# nothing yet\n  \t \n")}) {
        const SLabelsRead none = ParseLabels(empty, QStringLiteral("notes.txt"));
        QVERIFY(none.IsOk());
        QVERIFY(none.labels.empty());
    }
}

void TestLabelsFile::roundTrip()
{
    // Written in the file's own form: the length only where it is not the default.
    const QByteArray canonical = "0x8100 tick_count u32le  # ms since power-up\n"
                                 "0x8104+0x2 short_of_type u8\n"
                                 "0x8200+0x8 pair u32\n"
                                 "0x43FFFF last_byte\n"
                                 "0x400000+0x200 frame_buffer  # Grüße, 0x10 # not a number\n";
    // The written lengths survive because they differ from the defaults: 2 against 1 for u8, and 8
    // against 4 for u32. last_byte has neither type nor length and so covers one byte, the last of
    // its window. The umlauts and the inner # must come back as the same UTF-8 bytes.
    const SLabelsRead read = ParseLabels(canonical, QStringLiteral("a.txt"));
    QVERIFY2(read.IsOk(), qPrintable(read.strError));
    QCOMPARE(read.labels.size(), 5u);
    QCOMPARE(read.labels[1].nLength, 2u);
    QCOMPARE(read.labels[2].nLength, 8u);
    QCOMPARE(FormatLabels(read.labels), canonical);

    // A hand-written file's notes outlive a save: before each label, and after the last.
    const QByteArray noted = "# board rev. B\n"
                             "\n"
                             "0x8100 tick_count u32le  # ms since power-up\n"
                             "  # the frame, see the schematic\n"
                             "0x400000+0x200 frame_buffer\n"
                             "\n"
                             "# end\n";
    const SLabelsRead withNotes = ParseLabels(noted, QStringLiteral("b.txt"));
    QVERIFY2(withNotes.IsOk(), qPrintable(withNotes.strError));
    // The last blank line and "# end" have no label after them to carry them, so they are returned
    // apart. A caller that saves the labels must pass them on to FormatLabels, or they are lost.
    QCOMPARE(withNotes.trailingNotes, (QStringList{"", "# end"}));
    QCOMPARE(FormatLabels(withNotes.labels, withNotes.trailingNotes), noted);

    // A length written equal to the default is not kept, but the label is the same.
    const SLabelsRead same = ParseLabels("0x8100+4 t u32le\n0x8000+0x1 b\n", QStringLiteral("a.txt"));
    // u32le is 4 bytes long anyway and an untyped label 1 byte, so +4 and +0x1 say nothing new and
    // are left out when written.
    QCOMPARE(FormatLabels(same.labels), QByteArray("0x8100 t u32le\n0x8000 b\n"));
}

void TestLabelsFile::refusals_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<uint>("line");
    QTest::addColumn<QString>("why");

    const QByteArray ok = "# ok\n0x8100 tick u32le\n";  // two lines before the bad one
    QTest::newRow("bad name") << ok + "0x8200 9lives\n" << 3u
                              << "\"9lives\" is no label name: a letter or _, then letters, digits, _ or .";
    QTest::newRow("non-ASCII name") << ok + "0x8200 zähler\n" << 3u
                                    << "\"zähler\" is no label name: a letter or _, then letters, digits, _ or .";
    QTest::newRow("duplicate name") << ok + "\n0x8200 tick\n" << 4u << "tick is a label already (line 2)";
    QTest::newRow("bad address") << ok + "0x82G0 a\n" << 3u
                                 << "Address \"0x82G0\" is not a number: 0x and hex digits, or decimal digits";
    QTest::newRow("bad length") << ok + "0x8200+-1 a\n" << 3u
                                << "Length \"-1\" is not a number: 0x and hex digits, or decimal digits";
    // A plus with nothing after it is an error and does not fall back to the default length.
    QTest::newRow("empty length") << ok + "0x8200+ a\n" << 3u << "Length is empty";
    QTest::newRow("no name") << ok + "0x8200   # comment\n" << 3u << "no name after the address";
    QTest::newRow("unknown type") << ok + "0x8200 a u24\n" << 3u
                                  << "\"u24\" is no type: u8, i8, u16, i16, u32 or i32, with le appended for little-endian";
    QTest::newRow("u8 has no order") << ok + "0x8200 a u8le\n" << 3u
                                     << "\"u8le\" is no type: u8, i8, u16, i16, u32 or i32, with le appended for little-endian";
    QTest::newRow("trailing junk") << ok + "0x8200 a u16 extra\n" << 3u
                                   << "\"extra\" follows the type: a comment starts with #";
    QTest::newRow("outside the windows") << ok + "0x7FFF a\n" << 3u
                                         << "a at 0x7FFF lies in no memory window (0x8000–0xFFFF, 0x80000–0x9FFFF or 0x400000–0x43FFFF)";
    QTest::newRow("between windows") << ok + "0x10000 a\n" << 3u
                                     << "a at 0x10000 lies in no memory window (0x8000–0xFFFF, 0x80000–0x9FFFF or 0x400000–0x43FFFF)";
    // 0xFFF0+0x11 covers 0xFFF0 to 0x10000, one byte too many; a length of 0x10 would just fit.
    QTest::newRow("past a window's end") << ok + "0xFFF0+0x11 a\n" << 3u
                                         << "a at 0xFFF0+0x11 runs past its window's end at 0xFFFF";
    // No length is written here: the 4 comes from u32, and 0x9FFFE + 4 - 1 is 0xA0001. The message
    // shows the length taken from the type.
    QTest::newRow("type past a window's end") << ok + "0x9FFFE a u32\n" << 3u
                                              << "a at 0x9FFFE+0x4 runs past its window's end at 0x9FFFF";
    // In 32 bits 0x8200 + 0xFFFFFFFF wraps to 0x81FF, which looks like an address inside the
    // window. The check must not be fooled by such a sum.
    QTest::newRow("length wrapping 4 GiB") << ok + "0x8200+0xFFFFFFFF a\n" << 3u
                                           << "a at 0x8200+0xFFFFFFFF runs past its window's end at 0xFFFF";
    QTest::newRow("length 0") << ok + "0x8200+0 a\n" << 3u << "a has a length of 0: a label covers at least one byte";
    QTest::newRow("shorter than its type") << ok + "0x8200+2 a i32le\n" << 3u
                                           << "a's length 0x2 is shorter than its type i32le";
    // The bad line comes first and a good one follows, yet the good one must not be returned
    // either.
    QTest::newRow("first line") << QByteArray("junk\n0x8100 a\n") << 1u
                                << "Address \"junk\" is not a number: 0x and hex digits, or decimal digits";
    QTest::newRow("last line without its end") << ok + "0x8200 a\n0x8300" << 4u << "no name after the address";
}

void TestLabelsFile::refusals()
{
    QFETCH(QByteArray, text);
    QFETCH(uint, line);
    QFETCH(QString, why);

    const SLabelsRead read = ParseLabels(text, QStringLiteral("my notes.txt"));
    QVERIFY(!read.IsOk());
    QCOMPARE(read.nLine, line);
    // The whole message is compared, so a change of wording in the parser has to be made in the
    // table too.
    QCOMPARE(read.strError, QStringLiteral("my notes.txt line %1: %2").arg(line).arg(why));
    // Nothing half-loaded.
    QVERIFY(read.labels.empty());
}

void TestLabelsFile::files()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strPath = dir.filePath(QStringLiteral("labels.txt"));
    const std::vector<SLabel> labels{Label("tick_count", 0x8100, 4, "u32le", "ms since power-up"),
                                     Label("frame_buffer", 0x400000, 0x200)};

    QString strWhy;
    QVERIFY2(WriteLabelsFile(strPath, labels, {}, &strWhy), qPrintable(strWhy));
    // The bytes on disk are just what FormatLabels gives, with nothing added around them.
    QCOMPARE(ReadFile(strPath), FormatLabels(labels));
    SLabelsRead read = ReadLabelsFile(strPath);
    QVERIFY2(read.IsOk(), qPrintable(read.strError));
    QVERIFY(read.labels == labels);

    // A bad line names the file as it was given.
    QVERIFY(WriteFile(strPath, "0x8100 a\n0x8100 a\n"));
    read = ReadLabelsFile(strPath);
    // The message carries the full path passed in, not the bare file name.
    QCOMPARE(read.strError, strPath + QStringLiteral(" line 2: a is a label already (line 1)"));

    // The OS's reason for a file that cannot be read or written; the old file stays whole.
    const QString strMissing = dir.filePath(QStringLiteral("missing.txt"));
    read = ReadLabelsFile(strMissing);
    QCOMPARE(read.strError, QStringLiteral("Cannot open %1: No such file or directory").arg(strMissing));
    // The file was never opened, so there is no line to blame.
    QCOMPARE(read.nLine, 0u);
    // The parent directories do not exist, and the write must fail rather than create them.
    QVERIFY(!WriteLabelsFile(dir.filePath(QStringLiteral("no/such/dir.txt")), labels, {}, &strWhy));
    QVERIFY2(strWhy.startsWith(QStringLiteral("Cannot write %1: ").arg(dir.filePath(QStringLiteral("no/such/dir.txt")))),
             qPrintable(strWhy));
    // After the first ": " at least one more character must follow, so the reason is not empty.
    // Its wording is left open here, while the failed read above is compared word for word.
    QVERIFY(strWhy.size() > strWhy.indexOf(QLatin1String(": ")) + 2);
}

// Runs the slots without creating an application object. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(TestLabelsFile)
#include "tst_LabelsFile.moc"
