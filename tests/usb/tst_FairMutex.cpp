#include "usb/FairMutex.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

// A worker that takes the lock again right after releasing it must not starve a waiter: the
// waiter gets the lock after at most the section in progress and the one already queued.
class TestFairMutex : public QObject
{
    Q_OBJECT

private slots:
    void waiterIsServedNext();
    void recursionAndTryLock();
};

void TestFairMutex::waiterIsServedNext()
{
    CFairRecursiveMutex mutex;
    std::atomic<int> nSections{0};
    std::atomic<bool> bStop{false};
    std::thread worker([&] {
        while (!bStop) {
            std::lock_guard<CFairRecursiveMutex> lock(mutex);
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
            while (std::chrono::steady_clock::now() < until) {
            }
            ++nSections;
        }
    });
    while (nSections < 5)
        std::this_thread::yield();

    int nWorst = 0;
    for (int i = 0; i < 50; ++i) {
        const int nBefore = nSections;
        {
            std::lock_guard<CFairRecursiveMutex> lock(mutex);
            nWorst = std::max(nWorst, nSections - nBefore);
        }
        std::this_thread::yield();
    }
    bStop = true;
    worker.join();
    QVERIFY2(nWorst <= 2, qPrintable(QString("waited for %1 sections").arg(nWorst)));
}

void TestFairMutex::recursionAndTryLock()
{
    CFairRecursiveMutex mutex;
    mutex.lock();
    mutex.lock();
    QVERIFY(mutex.try_lock());
    bool bOther = true;
    std::thread([&] { bOther = mutex.try_lock(); }).join();
    QVERIFY(!bOther);
    mutex.unlock();
    mutex.unlock();
    std::thread([&] { bOther = mutex.try_lock(); }).join();
    QVERIFY(!bOther);  // still held once
    mutex.unlock();
    std::thread([&] {
        bOther = mutex.try_lock();
        if (bOther)
            mutex.unlock();
    }).join();
    QVERIFY(bOther);
}

QTEST_GUILESS_MAIN(TestFairMutex)
#include "tst_FairMutex.moc"
