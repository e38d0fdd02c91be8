// Write scripts: how one line becomes a write (or a status), and what a run sends, posts and
// reports, against the simulated adapter.

#include "TransferTestSupport.h"

#include "drive/ScriptLine.h"
#include "drive/ScriptWorker.h"
#include "platform/StatusCodes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

namespace {

// Commands as text: "1002", or "1000 <address hex> <value hex> <width>".
QStringList Wire(const std::vector<SSimCommand>& cmds)
{
    QStringList out;
    for (const auto& c : cmds) {
        // A write shows its operands, address and value in hex without a prefix and the width in
        // decimal, so a test can compare all three. Other commands shrink to their code, which is
        // why an expected list may hold a bare "1002".
        if (c.nCode == 1000)
            out << QStringLiteral("1000 %1 %2 %3").arg(c.nParam[0], 0, 16).arg(c.nParam[1], 0, 16).arg(c.nParam[2]);
        else
            out << QString::number(c.nCode);
    }
    return out;
}

// Builds the expected counterpart of Wire(): each write goes out behind its own 1002, so
// Writes({"1000 8000 12 1"}) yields "1002", "1000 8000 12 1". The strings must be spelled exactly
// as Wire() prints them.
QStringList Writes(std::initializer_list<const char*> writes)
{
    QStringList out;
    for (const char* w : writes)
        out << "1002" << QString::fromLatin1(w);
    return out;
}

// What a run posts: the opening reset, its steps, an optional status, the closing pair.
QStringList Run(int nSteps, unsigned nStatus = 0)
{
    // Run(2, 150) gives progress, step, step, error 150, disconnected, progress, finished script.
    // The closing pair is there with or without a status, since a failed run also ends its
    // progress and reports that it finished.
    QStringList out{"progress"};
    for (int i = 0; i < nSteps; ++i)
        out << "step";
    if (nStatus != 0)
        out << QStringLiteral("error %1").arg(nStatus);
    // Of the statuses used here, 150 is the one that also loses the link; 151, 157 and 158 leave
    // the connection indicator alone.
    if (nStatus == 150)
        out << "disconnected";
    return out << "progress" << "finished script";
}

// Names the reports as the message log does, into a list that the tap's hook writes to as
// well: the worker runs on the test's thread, so the list shows their order.
class CTraceSink : public IWorkerSink
{
public:
    explicit CTraceSink(QStringList& trace) : m_trace(trace) {}
    void Progress() override { m_trace << "progress"; }
    void Step() override { m_trace << "step"; }
    void Error(unsigned nStatus) override { m_trace << QStringLiteral("error %1").arg(nStatus); }
    void Disconnected() override { m_trace << "disconnected"; }
    void UpdateView() override { m_trace << "update"; }
    void Finished(EWorker) override { m_trace << "finished script"; }
    void Note(const QString& strText) override { m_trace << strText; }

private:
    // A reference to the test's own list, so the list must outlive the sink. Nothing guards it:
    // the sink fits runs where ScriptThreadProc is called directly, not ones started on a second
    // thread.
    QStringList& m_trace;
};

} // namespace

// Qt Test calls init() before and cleanup() after every test function, and again for every row of
// its _data() table, so each row starts with an empty folder, a new rig and an empty log.
class TestScriptWorker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void line_data();
    void lineRefusalReasons_data();
    void lineRefusalReasons();
    void line();
    void run_data();
    void run();
    void progress_data();
    void progress();
    void sizeLimit_data();
    void sizeLimit();
    void fileError_data();
    void fileError();
    void usbFailure_data();
    void usbFailure();
    void hotplugDuringRun_data();
    void hotplugDuringRun();
    void linkReplacedBetweenLines_data();
    void linkReplacedBetweenLines();

private:
    QString WriteScript(const QByteArray& content);
    // Returns the line the worker refused, 0 for none.
    std::uint32_t RunScript(const QString& strPath);

    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<SSimRig> m_pRig;
    std::unique_ptr<CMessageLog> m_pLog;
};

void TestScriptWorker::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    // A failed check here makes Qt Test skip the test function, so no test runs without its
    // folder.
    QVERIFY(m_pDir->isValid());
    m_pRig = std::make_unique<SSimRig>();
    m_pLog = std::make_unique<CMessageLog>();
    m_pLog->SetLink(m_pRig->pLink);
}

void TestScriptWorker::cleanup()
{
    // Released in the reverse order of init(): the log was given the rig's link, so it goes before
    // the rig.
    m_pLog.reset();
    m_pRig.reset();
    m_pDir.reset();
}

QString TestScriptWorker::WriteScript(const QByteArray& content)
{
    // The name is fixed, so a second call in one test overwrites the first script.
    // usbFailure_data() also expects this name in its result texts.
    const QString strPath = m_pDir->filePath("script.txt");
    QFile f(strPath);
    // A failed or short write returns an empty path. On success the file is closed as f leaves
    // scope, before the caller can open the path.
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return {};
    return strPath;
}

std::uint32_t TestScriptWorker::RunScript(const QString& strPath)
{
    // Held here as well as by the job, because the refused line is read from the sink after the
    // job has been consumed.
    const auto pSink = std::make_shared<CLineKeepingSink>(m_pLog->Relay());
    ScriptThreadProc(SScriptJob{strPath, pSink, m_pRig->pLink});
    // The reports are queued by the relay and not handled during the run; without this the log
    // would still lack them when the test looks.
    m_pLog->Deliver();
    return pSink->Line();
}

void TestScriptWorker::line_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<uint>("status");
    QTest::addColumn<uint>("address");
    QTest::addColumn<uint>("value");  // as handed to the adapter
    QTest::addColumn<uint>("width");

    // Copied into uint variables because a value streamed into a row must have exactly its
    // column's type. The u suffixes on the numbers below serve the same purpose.
    const uint ok = STATUS_OK, badAddress = STATUS_INVALID_ADDRESS, badData = STATUS_INVALID_DATA;
    QTest::newRow("hex byte") << QByteArray("0x8000 0x12") << ok << 0x8000u << 0x12u << 1u;
    QTest::newRow("decimal address and byte") << QByteArray("32768 18") << ok << 0x8000u << 0x12u << 1u;
    QTest::newRow("decimal 255") << QByteArray("0x8001 255") << ok << 0x8001u << 0xFFu << 1u;
    QTest::newRow("16 bits, bytes exchanged") << QByteArray("0x400000 0x1234") << ok << 0x400000u << 0x3412u << 2u;
    // The number of hex digits decides the width, not the value: 0x0012 would fit a byte, but its
    // four digits make it 16 bits, and exchanging its bytes gives 0x1200.
    QTest::newRow("four digits are 16 bits") << QByteArray("0x8002 0x0012") << ok << 0x8002u << 0x1200u << 2u;
    // Decimal text has no such digit rule, so the value decides: 255 still fits a byte, while 256
    // is 0x0100 and becomes 0x0001 once its bytes are exchanged.
    QTest::newRow("decimal 256 is 16 bits") << QByteArray("0x8004 256") << ok << 0x8004u << 0x0001u << 2u;
    QTest::newRow("three digits are 16 bits") << QByteArray("0x8000 0x123") << ok << 0x8000u << 0x2301u << 2u;
    QTest::newRow("last internal address") << QByteArray("0xFFFF 1") << ok << 0xFFFFu << 1u << 1u;
    QTest::newRow("last external address") << QByteArray("0x43FFFF 1") << ok << 0x43FFFFu << 1u << 1u;
    // The two bytes occupy 0xFFFE and 0xFFFF, the last pair that fits. The same value at 0xFFFF is
    // refused further down.
    QTest::newRow("16 bits ending on the window's end") << QByteArray("0xFFFE 0x1234") << ok << 0xFFFEu << 0x3412u << 2u;
    QTest::newRow("lower case") << QByteArray("0x8000 0xab") << ok << 0x8000u << 0xABu << 1u;
    QTest::newRow("upper case") << QByteArray("0X8000 0XAB") << ok << 0x8000u << 0xABu << 1u;

    // In refused rows the last three columns are fillers: line() compares address, value and width
    // when the status is STATUS_OK and otherwise ignores them.
    QTest::newRow("below internal RAM") << QByteArray("0x7FFF 1") << badAddress << 0u << 0u << 0u;
    QTest::newRow("above internal RAM") << QByteArray("0x10000 1") << badAddress << 0u << 0u << 0u;
    QTest::newRow("above external RAM") << QByteArray("0x440000 1") << badAddress << 0u << 0u << 0u;
    QTest::newRow("ROM") << QByteArray("0x80000 1") << badAddress << 0u << 0u << 0u;
    QTest::newRow("address too large") << QByteArray("99999999999 1") << badAddress << 0u << 0u << 0u;
    // The parser itself refuses an empty line. That a script may contain one is due to the worker,
    // which skips blank and comment lines, as the rows of run_data() show.
    QTest::newRow("empty line") << QByteArray("") << badAddress << 0u << 0u << 0u;
    QTest::newRow("leading blank") << QByteArray(" 0x8000 0x12") << badAddress << 0u << 0u << 0u;
    // Only one blank may follow the address part; whatever else follows it is refused, not skipped.
    QTest::newRow("letter after address") << QByteArray("0x8000G 0x12") << badAddress << 0u << 0u << 0u;
    QTest::newRow("tab separator") << QByteArray("0x8000\t0x12") << badAddress << 0u << 0u << 0u;
    QTest::newRow("carriage return after address") << QByteArray("0x8000\r") << badAddress << 0u << 0u << 0u;
    // The window is checked before the missing value is noticed: 0x7FFF alone is a bad address,
    // whereas 0x8000 alone, below, is bad data.
    QTest::newRow("address alone, outside the windows") << QByteArray("0x7FFF") << badAddress << 0u << 0u << 0u;
    // The second byte of a 16-bit write would leave its window.
    QTest::newRow("16 bits at internal RAM's end") << QByteArray("0xFFFF 0x1234") << badAddress << 0u << 0u << 0u;
    QTest::newRow("16 bits at external RAM's end") << QByteArray("0x43FFFF 256") << badAddress << 0u << 0u << 0u;

    QTest::newRow("address alone") << QByteArray("0x8000") << badData << 0u << 0u << 0u;
    // Pins the order of the checks. 0x12345 has too many digits and is reported as bad data,
    // although the address is the window's last; 0x1234 at the same address passes the data check
    // and then fails as a bad address.
    QTest::newRow("data checked before the window's end") << QByteArray("0xFFFF 0x12345") << badData << 0u << 0u << 0u;
    QTest::newRow("five hex digits") << QByteArray("0x8000 0x12345") << badData << 0u << 0u << 0u;
    QTest::newRow("decimal 65536") << QByteArray("0x8000 65536") << badData << 0u << 0u << 0u;
    // The first blank ends the address and the second becomes part of the value's text, which is
    // then no number.
    QTest::newRow("two blanks") << QByteArray("0x8000  0x12") << badData << 0u << 0u << 0u;
    QTest::newRow("trailing blank") << QByteArray("0x8000 0x12 ") << badData << 0u << 0u << 0u;
    QTest::newRow("nothing after the blank") << QByteArray("0x8000 ") << badData << 0u << 0u << 0u;
    QTest::newRow("lone carriage return") << QByteArray("0x8000 0x12\r") << badData << 0u << 0u << 0u;
    QTest::newRow("byte beyond ASCII") << QByteArray("0x8000 1\xB9") << badData << 0u << 0u << 0u;
}

// A refused line says why, naming the part at fault.
void TestScriptWorker::lineRefusalReasons_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");

    QTest::newRow("outside the RAM windows")
        << QByteArray("0x80000 1") << QString::fromUtf8("Address must lie in 0x8000\u2013" "0xFFFF or 0x400000\u2013" "0x43FFFF");
    QTest::newRow("leading blank") << QByteArray(" 0x8000 0x12") << "The line must start with the address";
    QTest::newRow("letter after address") << QByteArray("0x8000G 0x12")
                                          << "Address must be followed by one blank and the value";
    QTest::newRow("address alone") << QByteArray("0x8000") << "Value is missing after the address";
    // The quoted value keeps its trailing blank, so the user can see what made it invalid.
    QTest::newRow("trailing blank") << QByteArray("0x8000 0x12 ")
                                    << "Value \"0x12 \" is not a number: 0x and hex digits, or decimal digits";
    // The value is echoed in upper-case hex whatever the script used: 0xab345 appears as 0xAB345.
    QTest::newRow("five hex digits") << QByteArray("0x8000 0xab345") << "Value 0xAB345 is neither 8 nor 16 bits wide";
    QTest::newRow("16 bits at the window's end") << QByteArray("0xFFFF 0x1234")
                                                 << "A 16-bit write at 0xFFFF runs past the window's end";
}

void TestScriptWorker::lineRefusalReasons()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    SScriptWrite write;
    SRefusal refusal;
    QVERIFY(ParseScriptLine(text, write, &refusal) != STATUS_OK);
    QCOMPARE(refusal.strReason, reason);
}

void TestScriptWorker::line()
{
    QFETCH(QByteArray, text);
    QFETCH(uint, status);
    QFETCH(uint, address);
    QFETCH(uint, value);
    QFETCH(uint, width);

    SScriptWrite write;
    QCOMPARE(ParseScriptLine(text, write), status);
    if (status == STATUS_OK) {
        QCOMPARE(write.nAddress, address);
        QCOMPARE(write.nValue, value);
        QCOMPARE(write.nWidth, width);
    }
}

void TestScriptWorker::run_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("wire");
    QTest::addColumn<uint>("status");
    QTest::addColumn<uint>("failedLine");  // the refused line the worker names; 0: none

    QTest::newRow("last line without line end")
        << QByteArray("0x8000 0x12\n0x400000 0x1234") << Writes({"1000 8000 12 1", "1000 400000 3412 2"}) << 0u << 0u;
    // The carriage return is dropped when it belongs to a CR LF line end. The parser never sees it
    // here; handed one directly, it refuses the line, as line_data() shows.
    QTest::newRow("CR LF line ends")
        << QByteArray("0x8000 0x12\r\n0x8001 0x34\r\n") << Writes({"1000 8000 12 1", "1000 8001 34 1"}) << 0u << 0u;
    QTest::newRow("ends with an empty line")
        << QByteArray("0x8000 0x12\n0x8001 0x34\n\n") << Writes({"1000 8000 12 1", "1000 8001 34 1"}) << 0u << 0u;
    QTest::newRow("blank and comment lines skipped")
        << QByteArray("# set-up\n\n   \t\r\n  # indented\n0x8000 1\n\t\n#0x8001 2\n0x8002 3") << Writes({"1000 8000 1 1", "1000 8002 3 1"})
        << 0u << 0u;
    // The whole file is checked first: a bad line anywhere writes nothing.
    QTest::newRow("bad value on line 2")
        << QByteArray("0x8000 1\n0x8001 0x12345\n0x8002 3\n") << QStringList() << 158u << 2u;
    QTest::newRow("bad address on line 2") << QByteArray("0x8000 1\n0x7FFF 2\n0x8002 3\n") << QStringList() << 157u << 2u;
    // The status also proves that the CR LF was removed first: "0x8002" alone is bad data (158),
    // while "0x8002" with a carriage return still attached would be a bad address (157).
    QTest::newRow("address alone on line 3")
        << QByteArray("0x8000 1\r\n0x8001 2\r\n0x8002\r\n0x8003 4\r\n") << QStringList() << 158u << 3u;
    // The first write fills 0x43FFFE and 0x43FFFF and is valid; the second would need 0x440000.
    // The last line has no line end and is checked all the same.
    QTest::newRow("16 bits past the window on the last line")
        << QByteArray("0x43FFFE 0x1234\n0x43FFFF 0x1234") << QStringList() << 157u << 2u;
    QTest::newRow("tab separator") << QByteArray("0x8000\t0x12\n0x8001 2\n") << QStringList() << 157u << 1u;
    // Skipped lines are counted; only whole-line comments are skipped.
    QTest::newRow("comment after a value")
        << QByteArray("# first\n\n0x8000 1 # one\n") << QStringList() << 158u << 3u;
    // Leading blanks are accepted before a comment but not before a write, so an indented write is
    // refused rather than skipped.
    QTest::newRow("leading blank before a write") << QByteArray("0x8000 1\n 0x8001 2\n") << QStringList() << 157u << 2u;
    // Of the two carriage returns one goes with the line end. The other remains as the line's
    // content and does not count as blank, unlike spaces and tabs.
    QTest::newRow("lone carriage return is no blank line") << QByteArray("0x8000 1\n\r\r\n") << QStringList() << 157u << 2u;
    QByteArray fifty;
    // Makes 49 good lines of 12 bytes each, despite the variable's name, so the bad line appended
    // below is number 50.
    for (int i = 0; i < 49; ++i)
        fifty += "0x" + QByteArray::number(0x8000 + i, 16) + " 0x5A\n";
    // left(10 * 12) takes ten whole lines, which brings the script to 49 + 1 + 10 = 60. None of
    // the 49 good lines before the bad one may reach the wire.
    QTest::newRow("line 50 of 60 bad") << fifty + "0x8100 0xZZ\n" + fifty.left(10 * 12) << QStringList() << 158u << 50u;
    QTest::newRow("empty file") << QByteArray() << QStringList() << 0u << 0u;
}

void TestScriptWorker::run()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, wire);
    QFETCH(uint, status);
    QFETCH(uint, failedLine);

    const std::uint32_t nFailedLine = RunScript(WriteScript(script));

    QCOMPARE(Wire(m_pRig->Commands()), wire);  // no access preamble before a script
    const QStringList names = m_pLog->Names();
    QCOMPARE(names.first(), QString("progress"));
    QCOMPARE(names.mid(names.size() - 2), (QStringList{"progress", "finished script"}));
    QCOMPARE(names.filter("error"), status ? QStringList{QStringLiteral("error %1").arg(status)} : QStringList());
    QCOMPARE(uint(nFailedLine), failedLine);
    // The frame's sink names the line in the status bar, right after its status.
    if (failedLine != 0) {
        const QString strNote = QStringLiteral("line %1: %2; the script wrote nothing")
                                    .arg(failedLine)
                                    .arg(status == STATUS_INVALID_ADDRESS ? "Invalid address" : "Invalid data");
        // mid() yields an empty list if nothing follows the status, so a missing note fails the
        // comparison instead of reading past the list's end.
        QCOMPARE(names.mid(names.indexOf(QStringLiteral("error %1").arg(status)) + 1, 1), QStringList{strNote});
    }
    // Catches a note given twice, and one given when no line was refused.
    QCOMPARE(names.filter("wrote nothing").size(), failedLine != 0 ? 1 : 0);
}

void TestScriptWorker::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");  // the file: a first line, then zeros up to this size
    QTest::addColumn<QStringList>("messages");
    constexpr qint64 kLimit = 64 * 1024 * 1024;

    const QString strLimitNote = QStringLiteral(
        "note: a script may have at most 64 MiB (67,108,864 bytes); this one has more and was not run");
    // The note comes before the status here, the reverse of a refused line, where the status comes
    // first.
    QTest::newRow("one byte over the limit")
        << kLimit + 1 << QStringList{"progress", strLimitNote, "error 151", "progress", "finished script"};
    // Read whole: its second line, of zeros, is refused.
    QTest::newRow("at the limit")
        << kLimit
        << QStringList{"progress", "error 157", "line 2: Invalid address; the script wrote nothing", "progress",
                       "finished script"};
}

// Sparse files: the one over the limit costs no reading at all.
void TestScriptWorker::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(QStringList, messages);
    const QString strPath = WriteScript("0x8000 1\n");
    // Growing the file fills it with zero bytes. They hold no line end, so everything after the
    // first 9 bytes counts as one second line.
    QVERIFY(QFile::resize(strPath, size));

    RunScript(strPath);

    QCOMPARE(m_pLog->Names(), messages);
    QVERIFY(m_pRig->Commands().empty());
}

void TestScriptWorker::progress_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("trace");  // the reports, and "write ADDRESS" as each write goes out

    // 25 bytes: a step before each line's write (thresholds 3, 6, 9) and one at the end of the file.
    QTest::newRow("25 bytes in three lines")
        << QByteArray("32768 1\n32769 2\n0x8002 3\n")
        << QStringList{"progress", "step", "write 8000", "step", "write 8001", "step", "write 8002", "step",
                       "progress", "finished script"};
    // Even with nothing to read, the step for the end of the file is reported, hence Run(1) and
    // not Run(0).
    QTest::newRow("empty file") << QByteArray() << Run(1);
    // 26 bytes, thresholds every 3: each skipped line read passes one, and its step goes out
    // before the next write.
    QTest::newRow("skipped lines count")
        << QByteArray("# c\n0x8000 1\n# c\n0x8001 2\n")
        << QStringList{"progress", "step", "step", "write 8000", "step", "step", "write 8001", "step", "progress",
                       "finished script"};
    // An 80-byte first line passes four thresholds of 17 but yields one step.
    const QByteArray longLine = "32768 " + QByteArray(72, '0') + "1\n";
    QTest::newRow("one step per line read")
        << longLine + "0x8001 1\n"
        << QStringList{"progress", "step", "write 8000", "step", "write 8001", "step", "progress", "finished script"};
    // Checked before the first write: no step for lines that were never written.
    QByteArray script = longLine + "0x7FFF 1\n";
    for (int i = 0; i < 9; ++i)
        script += "0x8000 1\n";
    // The bad line is the second of eleven, yet the first is not written either and no step is
    // posted.
    QTest::newRow("refused script") << script << Run(0, 157);
}

void TestScriptWorker::progress()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, trace);
    QStringList seen;
    // The hook sees each command as it goes out and adds to the same list as the sink. That places
    // writes among the reports, which the adapter's log and the message log could not show
    // separately.
    m_pRig->pTap->SetHook([&](const SSimCommand& c) {
        if (c.nCode == 1000)
            seen << QStringLiteral("write %1").arg(c.nParam[0], 0, 16);
    });

    ScriptThreadProc(SScriptJob{WriteScript(script), std::make_shared<CTraceSink>(seen), m_pRig->pLink});
    // The tap lives on until cleanup(), while the hook refers to a local list; clearing it keeps
    // the hook from outliving that list.
    m_pRig->pTap->SetHook(nullptr);

    QCOMPARE(seen, trace);
}

void TestScriptWorker::fileError_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << "missing.txt";
    // The path is the temporary folder itself: it exists but cannot be read as a script, and gives
    // the same status as a missing file.
    QTest::newRow("a folder") << ".";
}

void TestScriptWorker::fileError()
{
    QFETCH(QString, name);

    RunScript(m_pDir->filePath(name));

    QCOMPARE(m_pLog->Names(), Run(0, 151));
    QVERIFY(m_pRig->Commands().empty());
}

void TestScriptWorker::usbFailure_data()
{
    // Each line is two transfers: command 1002, then the write.
    QTest::addColumn<uint>("failingTransfer");  // 0: the controller is closed from the start
    QTest::addColumn<QStringList>("wire");

    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("result");  // empty: none

    // The run still opens the script and posts its first step before it finds the controller
    // closed. With no line written there is no result text.
    QTest::newRow("no adapter") << 0u << QStringList() << "no adapter connected" << "";
    QTest::newRow("second line's 1002") << 3u << Writes({"1000 8000 1 1"}) << "transfer 3 failed (status 0xE0001000)"
                                        << "Script script.txt: 1 of 3 lines written";
    // The 1002 arrived and is in the adapter's log; the write after it did not. The brackets
    // append "1002" to the expected list; without them it would become the row's next column.
    QTest::newRow("second line's write") << 4u << (Writes({"1000 8000 1 1"}) << "1002")
                                         << "transfer 4 failed (status 0xE0001000)" << "Script script.txt: 1 of 3 lines written";
}

void TestScriptWorker::usbFailure()
{
    QFETCH(uint, failingTransfer);
    QFETCH(QStringList, wire);
    // Taken before the run, so that the check at the end asks the controller the run started with.
    const auto pController = m_pRig->Current();
    if (failingTransfer == 0)
        pController->Close();
    else
        m_pRig->pBus->ArmFault(ESimFault::Fail, failingTransfer);

    const std::uint32_t nFailedLine = RunScript(WriteScript("0x8000 1\n0x8001 2\n0x8002 3\n"));

    QCOMPARE(Wire(m_pRig->Commands()), wire);
    QCOMPARE(nFailedLine, 0u);  // the lines were good: no line to blame
    // Three lines of 9 bytes: S = 3, so each line read posts one step.
    const int nSteps = failingTransfer == 0 ? 1 : 2;
    QCOMPARE(m_pLog->Names(), Run(nSteps, 150));
    QVERIFY(!pController->IsOpen());
    QFETCH(QString, reason);
    QFETCH(QString, result);
    QCOMPARE(m_pLog->Reasons(), QStringList{reason});
    QCOMPARE(m_pLog->Results(), result.isEmpty() ? QStringList() : QStringList{result});
}

void TestScriptWorker::hotplugDuringRun_data()
{
    QTest::addColumn<bool>("arrival");
    QTest::newRow("adapter removed") << false;
    QTest::newRow("adapter arrives, controller replaced") << true;
}

void TestScriptWorker::hotplugDuringRun()
{
    QFETCH(bool, arrival);
    QByteArray script;
    // 3000 lines make 6000 transfers, and the link delay slows them further, so the hotplug event
    // falls well inside the run. The addresses end at 0x8BB7, inside internal RAM.
    for (int i = 0; i < 3000; ++i)
        script += QByteArray("0x") + QByteArray::number(0x8000 + i, 16) + " 0x5A\n";
    const QString strPath = WriteScript(script);
    m_pRig->pBus->SetLinkDelay(100);

    // A real second thread, unlike RunScript(): the adapter has to come or go while the worker is
    // still sending.
    std::thread worker(ScriptThreadProc, SScriptJob{strPath, m_pLog->Sink(), m_pRig->pLink});
    const bool bStarted = QTest::qWaitFor([&] { return m_pRig->Commands().size() > 100; }, 20000);
    if (arrival)
        m_pRig->Arrival();
    else
        m_pRig->Removal();
    // The wait keeps processing events, which the queued reports need in order to reach the log.
    QTRY_VERIFY_WITH_TIMEOUT(m_pLog->Has("finished script"), 60000);
    worker.join();
    // Checked after join(), since a failed QVERIFY leaves the function at once and destroying a
    // thread that is still joinable would end the program.
    QVERIFY(bStarted);

    // Either way the run stops on the link it started with; a new one carries nothing.
    const QStringList names = m_pLog->Names();
    QStringList tail{"error 150"};
    if (!arrival)
        tail << "disconnected";
    tail << "progress" << "finished script";
    // Only the end of the list is compared: how many steps came before depends on when the event
    // struck.
    QCOMPARE(names.mid(names.size() - tail.size()), tail);
    QCOMPARE(names.filter("error").size(), 1);
    QCOMPARE(m_pRig->pNewTap->Transfers(), 0u);
    // The last line would have stored 0x5A here; a zero shows that the run did not carry on to the
    // end.
    QCOMPARE(m_pRig->pAdapter->DriveByte(0x8000 + 2999), std::uint8_t(0));
}

void TestScriptWorker::linkReplacedBetweenLines_data()
{
    QTest::addColumn<bool>("reconnect");  // false: only closed, as on removal
    QTest::newRow("reconnect") << true;
    QTest::newRow("removal") << false;
}

void TestScriptWorker::linkReplacedBetweenLines()
{
    QFETCH(bool, reconnect);
    const auto pFirst = m_pRig->Current();
    // Once the first line's write is done (transfers 1002 and 1000), on the worker's thread.
    m_pRig->pTap->SetAfterHook([&](std::uint32_t nTransfer) {
        // The hook is called with a transfer number, and acts on 2 alone, so the link changes
        // exactly once, between the first and second line.
        if (nTransfer != 2)
            return;
        if (reconnect)
            m_pRig->Replace();
        else
            m_pRig->Removal();
    });

    RunScript(WriteScript("0x8000 1\n0x8001 2\n0x8002 3\n"));

    QCOMPARE(Wire(m_pRig->Commands()), Writes({"1000 8000 1 1"}));
    // Still two: the second line's 1002 is not even tried, on the old link or the new one.
    QCOMPARE(m_pRig->pTap->Transfers(), 2u);
    QCOMPARE(m_pRig->pNewTap->Transfers(), 0u);
    QVERIFY(!pFirst->IsOpen());
    QCOMPARE(m_pRig->Current()->IsOpen(), reconnect);
    // The replaced link's failure leaves the indicator to the new one.
    QStringList expected = Run(2, 150);
    if (reconnect)
        expected.removeOne("disconnected");
    QCOMPARE(m_pLog->Names(), expected);
}

// Supplies a main() with a QCoreApplication and no GUI, enough for the event queue that delivers
// the reports.
QTEST_GUILESS_MAIN(TestScriptWorker)
#include "tst_ScriptWorker.moc"
