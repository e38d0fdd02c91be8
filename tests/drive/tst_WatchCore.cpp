// The watch list's widget-free core: entries as typed, the watch file, the sampler's wire plan
// and the write checks of an edit or a freeze (the writes landing on the simulated drive).

#include "TransferTestSupport.h"

#include "drive/LabelSet.h"
#include "drive/WatchEntry.h"
#include "drive/WatchFile.h"
#include "drive/WatchPlan.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// tick: u32le at 0x8100; flags: 2 bytes without a type; rom_id: u16 in ROM.
void FillLabels(CLabelSet& labels)
{
    SLabel tick{QStringLiteral("tick"), 0x8100, 4, ParseValueType("u32le"), {}, {}};
    SLabel flags{QStringLiteral("flags"), 0x8200, 2, std::nullopt, {}, {}};
    SLabel rom{QStringLiteral("rom_id"), 0x80010, 2, ParseValueType("u16"), {}, {}};
    // On failure QVERIFY returns from this helper alone, so the calling test would carry on with a
    // partly filled set; the && also stops adding at the first refused label.
    QVERIFY(labels.Add(tick) && labels.Add(flags) && labels.Add(rom));
}

// Splits at blanks, so an entry in the list can't contain one. Labels aren't available here, which
// leaves the ADDRESS:TYPE form. Text that doesn't parse is dropped silently, so a typo in a test
// row shows up as a missing place in the plan text.
std::vector<SWatchEntry> Entries(const QString& strList)
{
    std::vector<SWatchEntry> entries;
    for (const QString& strText : strList.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const std::optional<SWatchEntry> entry = ParseWatchEntry(strText, nullptr);
        if (entry)
            entries.push_back(*entry);
    }
    return entries;
}

// "0x8100+0x8 0x8200+0x4 | 0/0 0/4 1/0": the reads, then each entry's read and offset.
QString PlanText(const SWatchPlan& plan)
{
    QStringList reads;
    for (const SWatchReadSpan& read : plan.reads)
        reads << QString::asprintf("0x%X+0x%X", read.nAddress, read.nLength);
    QStringList places;
    // readOf and offsetOf run in parallel, one element per entry in the order of the entry list,
    // not of the reads. With no entries both halves are empty and the result is the bare " | "
    // that the row "none" expects.
    for (std::size_t i = 0; i < plan.readOf.size(); ++i)
        places << QStringLiteral("%1/%2").arg(plan.readOf[i]).arg(plan.offsetOf[i]);
    return reads.join(QLatin1Char(' ')) + QLatin1String(" | ") + places.join(QLatin1Char(' '));
}

} // namespace

class TestWatchCore : public QObject
{
    Q_OBJECT

private slots:
    void parseEntry_data();
    void parseEntry();
    void fileRoundTrip();
    void fileRefusals_data();
    void fileRefusals();
    void wirePlan_data();
    void wirePlan();
    void sampleCost();
    void writesLand_data();
    void writesLand();
    void writeRefusals_data();
    void writeRefusals();
};

void TestWatchCore::parseEntry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");    // empty: refused
    QTest::addColumn<uint>("address");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("why");     // a piece of the refusal

    QTest::newRow("address") << "0x8100:u32le" << "0x00008100:u32le" << 0x8100u << "u32le" << "";
    // 33024 is 0x8100. Blanks around either part are accepted and vanish from the name, while
    // strText keeps them.
    QTest::newRow("blanks, decimal") << " 33024 : i16 " << "0x00008100:i16" << 0x8100u << "i16" << "";
    QTest::newRow("rom") << "0x80000:u16" << "0x00080000:u16" << 0x80000u << "u16" << "";
    QTest::newRow("label") << "tick" << "tick" << 0x8100u << "u32le" << "";
    // A type after the label overrides the label's own; the name stays "tick" without it.
    QTest::newRow("label, other type") << "tick:u8" << "tick" << 0x8100u << "u8" << "";
    QTest::newRow("label without type") << "flags" << "" << 0u << "" << "flags has no type";
    QTest::newRow("label typed") << "flags:u16le" << "flags" << 0x8200u << "u16le" << "";
    QTest::newRow("no type") << "0x8100" << "" << 0u << "" << "ADDRESS:TYPE";
    QTest::newRow("bad type") << "0x8100:u33" << "" << 0u << "" << "\"u33\" is no type";
    QTest::newRow("no such label") << "tock" << "" << 0u << "" << "tock is no label";
    QTest::newRow("not a number") << "0x81G0:u8" << "" << 0u << "" << "0x81G0";
    QTest::newRow("no window") << "0x7FFF:u8" << "" << 0u << "" << "no memory window";
    // A u32 here would cover 0xFFFE to 0x10001: it starts inside the window but its last two bytes
    // lie outside. 0xFFFC, used in the wire plan rows, is the last address where four bytes end at
    // 0xFFFF.
    QTest::newRow("past the window") << "0xFFFE:u32" << "" << 0u << "" << "runs past";
    QTest::newRow("empty") << "" << "" << 0u << "" << "is no entry";
}

void TestWatchCore::parseEntry()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(uint, address);
    QFETCH(QString, type);
    QFETCH(QString, why);
    CLabelSet labels;
    FillLabels(labels);
    QString strWhy;
    const std::optional<SWatchEntry> entry = ParseWatchEntry(text, &labels, &strWhy);
    // An empty name column marks a refusal. The reason must then quote the text exactly as typed,
    // so that the user can find it, and the return keeps the checks below from dereferencing an
    // empty optional.
    if (name.isEmpty()) {
        QVERIFY(!entry);
        QVERIFY2(strWhy.contains(why) && strWhy.contains(QLatin1Char('\'') + text + QLatin1Char('\'')), qPrintable(strWhy));
        return;
    }
    QVERIFY2(entry, qPrintable(strWhy));
    QCOMPARE(entry->Name(), name);
    QCOMPARE(entry->nAddress, address);
    QCOMPARE(ValueTypeName(entry->type), type);
    QCOMPARE(entry->strText, text);
}

void TestWatchCore::fileRoundTrip()
{
    CLabelSet labels;
    FillLabels(labels);
    std::vector<SWatchEntry> entries;
    // Two entries share 0x8104 with different types, which must survive as two. The first is
    // written under the name _8104.u16, type included; a file that uses one name twice is refused,
    // as the row "twice" shows.
    for (const char* pszText : {"0x8104:u16", "tick", "0x8104:i32le", "flags:u16le", "rom_id"}) {
        SWatchEntry entry = *ParseWatchEntry(QString::fromLatin1(pszText), &labels);
        // The comparison below is against the name, not the typed text: "0x8104:u16" becomes
        // "0x00008104:u16".
        entry.strText = entry.Name();  // what a file gives back
        entries.push_back(entry);
    }
    // One plain address and one label get the hex flag and the other three stay without it, so
    // both states go through the file.
    entries[0].bHex = true;
    entries[3].bHex = true;

    QTemporaryDir dir;
    const QString strPath = WatchFileFor(dir.filePath(QStringLiteral("board.txt")));
    QCOMPARE(QFileInfo(strPath).fileName(), QStringLiteral("board.watch.txt"));
    QString strWhy;
    QVERIFY2(WriteWatchFile(strPath, entries, &strWhy), qPrintable(strWhy));
    const SWatchRead read = ReadWatchFile(strPath);
    QVERIFY2(read.IsOk(), qPrintable(read.strError));
    // Must come before the loop: a size mismatch ends the test here instead of indexing past the
    // end of the entries read.
    QCOMPARE(read.entries.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        QCOMPARE(read.entries[i], entries[i]);
    // The labels file's line format, as people read it.
    QVERIFY(FormatWatchList(entries).startsWith("0x8104 _8104.u16 u16  # hex\n0x8100 tick u32le\n"));

    const SWatchRead missing = ReadWatchFile(dir.filePath(QStringLiteral("none.watch.txt")));
    QVERIFY(missing.strError.startsWith(QStringLiteral("Cannot open")));
    QVERIFY(!WriteWatchFile(dir.filePath(QStringLiteral("no/such/dir.txt")), entries));
}

void TestWatchCore::fileRefusals_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("no type") << QByteArray("0x8100 tick u32le\n# note\n0x8104 b\n") << "w.txt line 3: a watch entry needs a TYPE";
    QTest::newRow("length") << QByteArray("0x8100+0x8 tick u32\n") << "w.txt line 1: a watch entry has no length";
    // The blank first line counts as well. A comment on a line of its own passes, as "# note" does
    // above, but behind an entry "# fast" is refused, whereas the writer itself puts "# hex"
    // there.
    QTest::newRow("comment") << QByteArray("\n0x8100 tick u8  # fast\n") << "w.txt line 2: \"# fast\"";
    QTest::newRow("bad line") << QByteArray("0x8100 tick u8\nzz tock u8\n") << "w.txt line 2: ";
    // The addresses differ, so it is the repeated name that causes the refusal.
    QTest::newRow("twice") << QByteArray("0x8100 tick u8\n0x8101 tick u8\n") << "w.txt line 2: tick is a label already";
}

void TestWatchCore::fileRefusals()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const SWatchRead read = ParseWatchList(text, QStringLiteral("w.txt"));
    QVERIFY2(read.strError.startsWith(error), qPrintable(read.strError));
    QVERIFY(read.entries.empty());
}

void TestWatchCore::wirePlan_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("plan");

    QTest::newRow("one") << "0x8100:u32le" << "0x8100+0x4 | 0/0";
    QTest::newRow("adjacent") << "0x8100:u32 0x8104:u32" << "0x8100+0x8 | 0/0 0/4";
    // The later entries lie inside the first one's four bytes, so the read keeps its length of 4
    // and they differ just in their offsets.
    QTest::newRow("overlapping") << "0x8100:u32 0x8102:u16 0x8100:u8" << "0x8100+0x4 | 0/0 0/2 0/0";
    // 68 bytes in one read: 1 + 2 packets against 2 + 2.
    QTest::newRow("gap of 60") << "0x8100:u32 0x8140:u32" << "0x8100+0x44 | 0/0 0/64";
    // 132 bytes: 1 + 3 packets, as many as two reads: the fewer transfers win.
    QTest::newRow("gap of 124, a tie") << "0x8100:u32 0x8180:u32" << "0x8100+0x84 | 0/0 0/128";
    // One read would span 0x8100 to 0x8203, 260 bytes: 1 + 5 packets at 64 bytes each, against 2 +
    // 2 for two reads.
    QTest::newRow("gap of 252") << "0x8100:u32 0x8200:u32" << "0x8100+0x4 0x8200+0x4 | 0/0 1/0";
    // The reads are sorted by address but the places keep the entry order: the first entry, at
    // 0x8200, is found in the second read.
    QTest::newRow("out of order") << "0x8200:u8 0x8100:u16 0x8102:u8"
                                  << "0x8100+0x3 0x8200+0x1 | 1/0 0/0 0/2";
    // Next to each other across two windows' gap, never one read.
    QTest::newRow("two windows") << "0xFFFC:u32 0x80000:u8" << "0xFFFC+0x4 0x80000+0x1 | 0/0 1/0";
    // A middle entry joins a neighbour only where it pays: 0x8100..0x8147 merges, 0x8300 not.
    QTest::newRow("chain") << "0x8100:u32 0x8140:u32 0x8144:u32 0x8300:u32"
                           << "0x8100+0x48 0x8300+0x4 | 0/0 0/64 0/68 1/0";
    QTest::newRow("none") << "" << " | ";
}

void TestWatchCore::wirePlan()
{
    QFETCH(QString, entries);
    QFETCH(QString, plan);
    QCOMPARE(PlanText(PlanWatchReads(Entries(entries))), plan);
}

void TestWatchCore::sampleCost()
{
    // 16 u32 spread over internal RAM: 16 reads of 2 packets, the preamble's 2: two frames.
    QString strList;
    // The step of 0x780 is 1920 bytes, far too wide a gap for a merge to pay, so each entry keeps
    // its own read. The last one is at 0xF180.
    for (std::uint32_t i = 0; i < 16; ++i)
        strList += QString::asprintf("0x%X:u32 ", 0x8100 + i * 0x780);
    const SWatchPlan plan = PlanWatchReads(Entries(strList));
    QCOMPARE(plan.reads.size(), std::size_t(16));
    QCOMPARE(SamplePackets(plan, 0), 34u);
    // Two frames of 1 ms each allow 1000 / 2 samples a second.
    QCOMPARE(SampleRateLimit(plan, 0), 500.0);
    // Four freeze writes still fit; a third frame at 39 packets.
    QCOMPARE(SampleRateLimit(plan, 4), 500.0);
    // Each freeze write adds one packet: 34 + 4 = 38 still fits two frames, 34 + 5 = 39 doesn't.
    QCOMPARE(SampleRateLimit(plan, 5), 1000.0 / 3);
    // The model's numbers feed the cost: bigger frames, one frame a sample.
    SLinkFrameCost wide;
    wide.nPacketsPerFrame = 40;
    QCOMPARE(SampleRateLimit(plan, 0, wide), 1000.0);
}

void TestWatchCore::writesLand_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("bytes");  // at the entry's address afterwards
    QTest::addColumn<int>("writes");

    // Four bytes take two writes, and a type without "le" puts the high byte first.
    QTest::newRow("u32") << "0x8300:u32" << "0x12345678" << QByteArray::fromHex("12345678") << 2;
    QTest::newRow("u32le") << "0x8300:u32le" << "0x12345678" << QByteArray::fromHex("78563412") << 2;
    // -2 is 0xFFFE in two's complement. The odd address still takes a single write.
    QTest::newRow("i16 negative") << "0x8301:i16" << "-2" << QByteArray::fromHex("fffe") << 1;
    QTest::newRow("u16le") << "0x8300:u16le" << "0xABCD" << QByteArray::fromHex("cdab") << 1;
    QTest::newRow("u8") << "0x400010:u8" << "200" << QByteArray::fromHex("c8") << 1;
}

void TestWatchCore::writesLand()
{
    QFETCH(QString, entry);
    QFETCH(QString, value);
    QFETCH(QByteArray, bytes);
    QFETCH(int, writes);
    const SWatchEntry watched = *ParseWatchEntry(entry, nullptr);
    std::vector<SDriveWrite> planned;
    // This step just checks the value and fills the list; the drive is untouched until the loop
    // below sends the writes through the controller.
    QCOMPARE(CheckWatchWrite(watched, value, planned), STATUS_OK);
    QCOMPARE(int(planned.size()), writes);

    SSimRig rig;
    UsbControllerPtr pController = rig.Current();
    for (const SDriveWrite& write : planned)
        pController->WriteMemory(write.nAddress, write.nValue, write.nWidth);
    // Sized from the expected bytes. The zero fill matches none of the rows, so a read that
    // delivers nothing can't pass as a landed write.
    QByteArray landed(bytes.size(), '\0');
    pController->ReadMemory(watched.nAddress, reinterpret_cast<unsigned char*>(landed.data()), unsigned(landed.size()));
    QCOMPARE(landed.toHex(), bytes.toHex());
}

void TestWatchCore::writeRefusals_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("field");

    // The value 1 would fit a u16, so the address alone is at fault. The entry itself parses,
    // because ROM may be watched though not written.
    QTest::newRow("rom") << "0x80000:u16" << "1" << int(STATUS_INVALID_ADDRESS) << int(ERefusalField::Address);
    // 256 is the first value beyond a u8's range of 0 to 255.
    QTest::newRow("too big") << "0x8100:u8" << "256" << int(STATUS_INVALID_DATA) << int(ERefusalField::Value);
    QTest::newRow("negative unsigned") << "0x8100:u16" << "-1" << int(STATUS_INVALID_DATA) << int(ERefusalField::Value);
    QTest::newRow("no number") << "0x8100:i32" << "ten" << int(STATUS_INVALID_DATA) << int(ERefusalField::Value);
    // Empty text is refused, not taken as 0.
    QTest::newRow("empty") << "0x8100:i32" << "" << int(STATUS_INVALID_DATA) << int(ERefusalField::Value);
}

void TestWatchCore::writeRefusals()
{
    QFETCH(QString, entry);
    QFETCH(QString, value);
    QFETCH(int, status);
    QFETCH(int, field);
    // Starts with a leftover write, so the final check proves that a refusal clears the list and a
    // caller can't send stale writes.
    std::vector<SDriveWrite> writes{SDriveWrite{}};
    SRefusal refusal;
    QCOMPARE(int(CheckWatchWrite(*ParseWatchEntry(entry, nullptr), value, writes, &refusal)), status);
    QCOMPARE(int(refusal.field), field);
    QVERIFY(!refusal.strReason.isEmpty());
    QVERIFY(writes.empty());
}

// Runs without a GUI application, which this core doesn't need. The moc output is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWatchCore)
#include "tst_WatchCore.moc"
