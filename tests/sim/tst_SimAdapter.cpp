// The simulated adapter's logs: bounded to the newest entries, so a long session on the
// simulator stays within a fixed amount of memory.

#include "sim/SimAdapter.h"

#include <QTest>

#include <cstring>

namespace {

// Packs a one-byte write into a single 24-byte OUT block of six 32-bit words in host byte order.
// The address in the third word is what the test reads back as nParam[0].
void SendWrite(CSimAdapter& adapter, std::uint32_t nAddress, std::uint8_t byValue)
{
    const std::uint32_t words[6] = {0x87654321u, 1000, nAddress, byValue, 1, 0};
    std::uint8_t block[24];
    std::memcpy(block, words, sizeof block);
    adapter.HandleOut(block, sizeof block);
}

} // namespace

class TestSimAdapter : public QObject
{
    Q_OBJECT

private slots:
    void logsKeepTheNewestEntries();
};

void TestSimAdapter::logsKeepTheNewestEntries()
{
    CSimAdapter adapter;
    const std::uint32_t nExtra = 1000;
    // Overruns the log by exactly nExtra, so the writes with i = 0 to 999 must drop out and i =
    // 1000 becomes the oldest one kept.
    const std::uint32_t nSent = static_cast<std::uint32_t>(CSimAdapter::LOG_LIMIT) + nExtra;
    for (std::uint32_t i = 0; i < nSent; ++i)
        SendWrite(adapter, 0x400000 + i, static_cast<std::uint8_t>(i));
    // Three bytes cannot hold a command: the block counts as malformed and adds a transfer size,
    // but no entry in Commands(), whose last entry stays the final write.
    const std::uint8_t malformed[3] = {1, 2, 3};
    adapter.HandleOut(malformed, sizeof malformed);

    const std::vector<SSimCommand> commands = adapter.Commands();
    QCOMPARE(commands.size(), CSimAdapter::LOG_LIMIT);
    QCOMPARE(commands.front().nParam[0], 0x400000 + nExtra);
    QCOMPARE(commands.back().nParam[0], 0x400000 + nSent - 1);
    const std::vector<std::uint32_t> sizes = adapter.OutTransferSizes();
    QCOMPARE(sizes.size(), CSimAdapter::LOG_LIMIT);
    QCOMPARE(sizes.back(), 3u);
    QCOMPARE(sizes.front(), 24u);
    QCOMPARE(adapter.MalformedBlocks(), 1u);
    // Only the log forgets: every command was carried out.
    QCOMPARE(adapter.DriveByte(0x400001), std::uint8_t(1));
    // The value wraps modulo 256, so the expectation needs the same cast as the write loop.
    QCOMPARE(adapter.DriveByte(0x400000 + nSent - 1), static_cast<std::uint8_t>(nSent - 1));

    // Clearing must empty both logs, and a log that was full must record again from one entry.
    adapter.ClearLog();
    SendWrite(adapter, 0x8000, 7);
    QCOMPARE(adapter.Commands().size(), std::size_t(1));
    QCOMPARE(adapter.OutTransferSizes().size(), std::size_t(1));
}

QTEST_APPLESS_MAIN(TestSimAdapter)
#include "tst_SimAdapter.moc"
