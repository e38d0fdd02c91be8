// A hex view over a static source, a snapshot or a file: it shows their bytes ("??" where a
// short file ends), refuses typing as over the drive's ROM, copies and shows the values at
// the caret from them, and never touches the drive it does not show.

#include "HexViewFixture.h"

#include "drive/HexLineFormat.h"
#include "views/CaretValues.h"
#include "views/DriveGotoDlg.h"
#include "views/FileSource.h"
#include "views/SnapshotSource.h"

#include "platform/NumEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr std::uint32_t BASE = RAM_BASE;  // drive RAM: writable there, but not through a static source
constexpr std::uint32_t FILE_RANGE = 64;  // a short file's range: four lines
constexpr std::uint32_t FILE_HELD = 40;   // what the file holds: two and a half lines

enum class ESource
{
    Snapshot,          // 48 bytes
    ShortSnapshot,     // 20 bytes: its range ends inside the second line
    ShortFile,         // 40 bytes over a range of 64
};

// 0xA0, 0xA1, ... : every byte tells its offset.
std::vector<std::uint8_t> Pattern(std::size_t nCount)
{
    std::vector<std::uint8_t> bytes(nCount);
    for (std::size_t i = 0; i < nCount; ++i)
        bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    return bytes;
}

std::vector<std::uint8_t> PatternAt(std::uint32_t nOffset, std::uint32_t nCount)
{
    const std::vector<std::uint8_t> bytes = Pattern(nOffset + nCount);
    return std::vector<std::uint8_t>(bytes.begin() + nOffset, bytes.end());
}

} // namespace

Q_DECLARE_METATYPE(ESource)

class CHexViewSourcesTest : public QObject, private CHexViewFixture
{
    Q_OBJECT

private slots:
    void init() { InitFixture(); }
    void cleanup() { CleanupFixture(); }

    void showsTheSourcesBytes_data();
    void showsTheSourcesBytes();
    void typingRefused_data();
    void typingRefused();
    void copyAndCaretValues_data();
    void copyAndCaretValues();
    void driveCommandsStayWithTheDrive();
    void changedSourceIsReadAgain();
    void newSourceStartsAfresh();

private:
    std::shared_ptr<CByteSource> MakeSource(ESource source);
    QTemporaryDir m_dir;
};

std::shared_ptr<CByteSource> CHexViewSourcesTest::MakeSource(ESource source)
{
    switch (source) {
    case ESource::Snapshot:
        return std::make_shared<CSnapshotSource>(BASE, Pattern(48));
    case ESource::ShortSnapshot:
        return std::make_shared<CSnapshotSource>(BASE, Pattern(20));
    case ESource::ShortFile: {
        const QString strFile = m_dir.filePath(QStringLiteral("short.bin"));
        QFile out(strFile);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return nullptr;
        const std::vector<std::uint8_t> bytes = Pattern(FILE_HELD);
        out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        out.close();
        return CFileSource::Load(strFile, BASE, BASE + FILE_RANGE);
    }
    }
    return nullptr;
}

void CHexViewSourcesTest::showsTheSourcesBytes_data()
{
    QTest::addColumn<ESource>("source");
    QTest::addColumn<QList<int>>("readPerLine");  // bytes of each line the source holds

    QTest::newRow("snapshot") << ESource::Snapshot << QList<int>{16, 16, 16};
    QTest::newRow("snapshot ending inside a line") << ESource::ShortSnapshot << QList<int>{16, 4};
    QTest::newRow("file shorter than its range") << ESource::ShortFile << QList<int>{16, 16, 8, 0};
}

void CHexViewSourcesTest::showsTheSourcesBytes()
{
    QFETCH(ESource, source);
    QFETCH(QList<int>, readPerLine);

    QVERIFY(MakeView(MakeSource(source)));
    const CHexViewLayout& layout = m_pView->Layout();
    SetViewportHeight(10 * int(layout.LineHeight()));
    m_pView->clearFocus();  // no caret in the picture
    Settle();
    QCOMPARE(layout.Lines(), std::uint32_t(readPerLine.size()));

    const QImage image = Grab();
    std::vector<SExpectedRow> rows;
    for (int i = 0; i < readPerLine.size(); ++i)
        rows.push_back({BASE + 16 * std::uint32_t(i), PatternAt(16 * std::uint32_t(i), 16), readPerLine[i]});
    QCOMPARE(image, ExpectedRows(image.size(), rows));
    // The drive is not what the view shows: nothing on the wire, nothing reported.
    QCOMPARE(m_pAdapter->Commands().size(), std::size_t(0));
    QVERIFY(m_pLog->m_messages.isEmpty());
}

void CHexViewSourcesTest::typingRefused_data()
{
    QTest::addColumn<ESource>("source");
    QTest::newRow("snapshot") << ESource::Snapshot;
    QTest::newRow("file") << ESource::ShortFile;
}

void CHexViewSourcesTest::typingRefused()
{
    QFETCH(ESource, source);
    const std::shared_ptr<CByteSource> pSource = MakeSource(source);
    QVERIFY(MakeView(pSource));
    QVERIFY(Activate());
    QSignalSpy spyWritten(m_pView, &CHexViewBase::ByteWritten);
    QTest::keyClick(m_pView, Qt::Key_Right);
    Settle();

    // As over the ROM: every digit refused on its own with the status, the caret stays.
    QTest::keyClicks(m_pView, "4a");
    QTRY_COMPARE(m_pLog->m_messages.size(), 2);
    for (const auto& msg : m_pLog->m_messages)
        QCOMPARE(msg, qMakePair(EReport::Error, 157u));
    QCOMPARE(m_pView->Layout().Caret(), 1);
    QCOMPARE(m_pView->Nibble(), 0u);
    QCOMPARE(spyWritten.size(), 0);

    // Nothing changed, in the source or in what the view reads from it.
    std::uint8_t bytes[32] = {};
    QCOMPARE(pSource->Read(BASE, bytes, 32), 32u);
    QCOMPARE(std::vector<std::uint8_t>(bytes, bytes + 32), Pattern(32));
    m_pView->Invalidate();
    Settle();
    const CHexChangeTracker& tracker = m_pView->ChangeTracker();
    QVERIFY(tracker.ReadCount() >= 32);
    QCOMPARE(std::vector<std::uint8_t>(tracker.Bytes(), tracker.Bytes() + 32), Pattern(32));
    QCOMPARE(tracker.ChangedCount(), 0u);
    QCOMPARE(m_pAdapter->Commands().size(), std::size_t(0));

    // Moving on still works.
    QTest::keyClick(m_pView, Qt::Key_Right);
    QCOMPARE(m_pView->Layout().Caret(), 2);
}

void CHexViewSourcesTest::copyAndCaretValues_data()
{
    QTest::addColumn<ESource>("source");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("expected");  // the clipboard; null: nothing copied
    QTest::addColumn<int>("available");     // bytes from the caret (on `last`) in the values

    QTest::newRow("snapshot, within a line") << ESource::Snapshot << 0x12 << 0x14 << "B2 B3 B4" << 4;
    QTest::newRow("snapshot, over a line end")
        << ESource::Snapshot << 0x1E << 0x21 << "0000801E: BE BF\n00008020: C0 C1" << 4;
    QTest::newRow("snapshot, its last byte") << ESource::Snapshot << 0x2F << 0x2F << "CF" << 1;
    QTest::newRow("file, up to its last byte") << ESource::ShortFile << 0x25 << 0x27 << "C5 C6 C7" << 1;
    QTest::newRow("file, over its end: nothing") << ESource::ShortFile << 0x26 << 0x29 << QString() << 0;
    QTest::newRow("short snapshot, past its range: nothing")
        << ESource::ShortSnapshot << 0x12 << 0x14 << QString() << 0;
}

void CHexViewSourcesTest::copyAndCaretValues()
{
    QFETCH(ESource, source);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, expected);
    QFETCH(int, available);

    QVERIFY(MakeView(MakeSource(source)));
    SetViewportHeight(10 * int(m_pView->Layout().LineHeight()));
    QVERIFY(Activate());
    QClipboard* pClipboard = QGuiApplication::clipboard();
    pClipboard->setText(QStringLiteral("before"));

    QTest::mouseClick(m_pView->viewport(), Qt::LeftButton, {}, HexCell(first / 16, first % 16).center());
    for (int i = first; i < last; ++i)
        QTest::keyClick(m_pView, Qt::Key_Right, Qt::ShiftModifier);
    if (first == last) {
        QTest::keyClick(m_pView, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(m_pView, Qt::Key_Right, Qt::ShiftModifier);
    }
    QCOMPARE(m_pView->Selection().First(), first);
    QCOMPARE(m_pView->Selection().Last(), last);
    Settle();

    QTest::keyClick(m_pView, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(pClipboard->text(), expected.isNull() ? QStringLiteral("before") : expected);

    const std::uint32_t nCaret = BASE + std::uint32_t(last);
    const std::vector<std::uint8_t> values = PatternAt(std::uint32_t(last), 4);
    QCOMPARE(m_pView->CaretValuesText(), FormatCaretValues(nCaret, values.data(), available));
    QCOMPARE(m_pAdapter->Commands().size(), std::size_t(0));
    QVERIFY(m_pLog->m_messages.isEmpty());
}

// Auto refresh, "Download selection" and bytes written to the drive through another window
// belong to views of the drive; goto stays within the source's own range.
void CHexViewSourcesTest::driveCommandsStayWithTheDrive()
{
    QVERIFY(MakeView(MakeSource(ESource::ShortSnapshot)));
    QVERIFY(Activate());
    QTest::keyClick(m_pView, Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(m_pView->Selection().IsActive());

    QMap<int, bool> enabled;
    OpenMenu(QContextMenuEvent::Keyboard, QPoint(), [&enabled](QMenu* pMenu) {
        for (QAction* pAction : pMenu->actions()) {
            if (!pAction->isSeparator())
                enabled[pAction->data().toInt()] = pAction->isEnabled();
        }
        pMenu->close();
    });
    QCOMPARE(enabled.value(CHexViewBase::ID_GOTO), true);
    QCOMPARE(enabled.value(CHexViewBase::ID_REFRESH), true);
    QCOMPARE(enabled.value(CHexViewBase::ID_COPY), true);
    QCOMPARE(enabled.value(CHexViewBase::ID_AUTO_REFRESH, true), false);
    QCOMPARE(enabled.value(CHexViewBase::ID_DOWNLOAD_SELECTION, true), false);

    QSignalSpy spyDownload(m_pView, &CHexViewBase::DownloadRequested);
    m_pView->OnDownloadSelection();
    QCOMPARE(spyDownload.size(), 0);
    m_pView->OnAutoRefresh();
    QVERIFY(!m_pView->IsAutoRefresh());

    // A byte written to the drive at an address the snapshot also covers leaves it alone.
    Settle();
    const QImage before = Grab();
    m_pView->OnByteWrittenElsewhere(BASE + 1, 0x00);
    std::uint8_t byHeld = 0;
    QCOMPARE(m_pView->ChangeTracker().BytesAt(BASE + 1, &byHeld, 1), 1u);
    QCOMPARE(byHeld, std::uint8_t(0xA1));
    Settle();
    QCOMPARE(m_pView->ChangeTracker().ChangedCount(), 0u);
    QCOMPARE(Grab(), before);

    // The second line is shown whole, but goto takes only the range's own addresses.
    bool bStayedOpen = false;
    WhenVisible([] { return qobject_cast<CDriveGotoDlg*>(QApplication::activeModalWidget()); },
                [&bStayedOpen](QWidget* pWidget) {
                    auto* pDlg = static_cast<CDriveGotoDlg*>(pWidget);
                    pDlg->m_pEditAddress->setText(QStringLiteral("0x8014"));
                    pDlg->OnGotoButton();
                    bStayedOpen = pDlg->isVisible();
                    if (bStayedOpen)
                        pDlg->reject();
                });
    m_pView->OnGoto();
    QVERIFY(bStayedOpen);
    QCOMPARE(m_pView->Layout().Caret(), 1);
    QCOMPARE(m_pAdapter->Commands().size(), std::size_t(0));
}

// A source that reports a change is read again; the view's own repaints stay its only reads.
void CHexViewSourcesTest::changedSourceIsReadAgain()
{
    class CCountingSource : public CSnapshotSource
    {
    public:
        using CSnapshotSource::CSnapshotSource;
        std::uint32_t Read(std::uint32_t nAddress, std::uint8_t* pBuffer, std::uint32_t nCount) override
        {
            ++m_nReads;
            return CSnapshotSource::Read(nAddress, pBuffer, nCount);
        }
        int m_nReads = 0;
    };
    const auto pSource = std::make_shared<CCountingSource>(BASE, Pattern(48));
    QVERIFY(MakeView(pSource));
    Settle();
    pSource->m_nReads = 0;
    emit pSource->Changed();
    QTRY_COMPARE(pSource->m_nReads, 1);
    Settle();
    QCOMPARE(pSource->m_nReads, 1);
}

// Another source in the same view: shown from its start, and the old bytes at the same
// addresses are no reason to mark the new ones changed.
void CHexViewSourcesTest::newSourceStartsAfresh()
{
    QVERIFY(MakeView(MakeSource(ESource::Snapshot)));
    QVERIFY(Activate());
    QTest::keyClick(m_pView, Qt::Key_Down);
    QTest::keyClick(m_pView, Qt::Key_Right, Qt::ShiftModifier);
    Settle();
    QVERIFY(m_pView->Selection().IsActive());

    m_pView->SetSource(std::make_shared<CSnapshotSource>(BASE, std::vector<std::uint8_t>(32, 0x00)));
    Settle();
    QCOMPARE(m_pView->Layout().Lines(), 2u);
    QCOMPARE(m_pView->Layout().Caret(), 0);
    QVERIFY(!m_pView->Selection().IsActive());
    const CHexChangeTracker& tracker = m_pView->ChangeTracker();
    QCOMPARE(tracker.Address(), BASE);
    QVERIFY(tracker.ReadCount() >= 32);
    QCOMPARE(tracker.Bytes()[0], std::uint8_t(0x00));
    QCOMPARE(tracker.ChangedCount(), 0u);
}

QTEST_MAIN(CHexViewSourcesTest)
#include "tst_HexViewSources.moc"
