/*
 * Tests window-style messages carried over Qt's event queue. Names are registered to numeric ids,
 * and PostMessage queues an id with its parameters for the object behind a handle, from whichever
 * thread calls it. A small receiver records what its event handler gets, and the tests run the
 * event loop explicitly to control when delivery happens. They check stable and distinct ids,
 * order across threads, and refusal once the receiver is gone.
 */
#include "platform/Messages.h"
#include "platform/RegisteredMessages.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Ties a handle to a QObject and logs each posted message. The two vectors grow together, so the
// same index in both describes one message.
class CReceiver : public QObject
{
public:
    CReceiver() : m_wnd(this) {}
    HWND Handle() const { return m_wnd.Handle(); }
    std::vector<WPARAM> m_received;
    std::vector<UINT> m_messages;

protected:
    bool event(QEvent* pEvent) override
    {
        // The cast below is valid only after this check. All other events must go on to QObject,
        // or its normal handling would stop.
        if (pEvent->type() != CPostedMessageEvent::EventType())
            return QObject::event(pEvent);
        const auto* pMsg = static_cast<CPostedMessageEvent*>(pEvent);
        m_messages.push_back(pMsg->message);
        m_received.push_back(pMsg->wParam);
        return true;
    }

private:
    // Members are destroyed before the QObject base, so the handle ends while the base object
    // still exists.
    CWindowHandle m_wnd;
};

} // namespace

class TestMessages : public QObject
{
    Q_OBJECT

private slots:
    void registeredNames_data();
    void registeredNames();
    void registrationIsStable();
    void postFromAnotherThreadArrivesInOrder();
    void postToDestroyedReceiverIsLost();
    void destroyWhilePosting();
};

void TestMessages::registeredNames_data()
{
    QTest::addColumn<uint>("id");
    QTest::addColumn<QString>("name");

    QTest::newRow("set progress") << UWM_SET_PROGRESS << "UWM_SET_PROGRESS-{8D83080C-356C-4ceb-BCF5-6FD18E64EFE4}";
    QTest::newRow("step progress") << UWM_STEP_PROGRESS << "UWM_STEP_PROGRESS-{08684016-E71E-46d3-9879-B6FBDA5D3DBC}";
    QTest::newRow("set error") << UWM_SET_ERROR << "UWM_SET_ERROR-{B6FBC42B-CE6B-4a63-BC76-6C5DD88E0961}";
    QTest::newRow("update view") << UWM_UPDATE_VIEW << "UWM_UPDATE_VIEW-{BC3A3914-BBE4-40d1-B092-8BA1C7D1D814}";
    QTest::newRow("set disconnected") << UWM_SET_DISCONNECTED << "UWM_SET_DISCONNECTED-{D2A439CF-140F-46ba-83DE-9E72D92EB701}";
    QTest::newRow("thread 1 finished") << UWM_THREAD1_FINISHED << "UWM_THREAD1_FINISHED-{852025BC-2F8D-4056-A1F4-168796A98175}";
    QTest::newRow("thread 2 finished") << UWM_THREAD2_FINISHED << "UWM_THREAD2_FINISHED-{17C8A0DC-B304-4a9b-A08F-2AB71974856B}";
    QTest::newRow("thread 3 finished") << UWM_THREAD3_FINISHED << "UWM_THREAD3_FINISHED-{8C25D931-CFB8-46f5-8EFF-12D3F6BE35CA}";
}

// The ids registered during static initialisation are those the names give now.
void TestMessages::registeredNames()
{
    QFETCH(uint, id);
    QFETCH(QString, name);
    // Registered window messages start at 0xC000 by Windows convention, above the ranges for
    // system and private messages.
    QVERIFY(id >= 0xC000);
    QCOMPARE(RegisterWindowMessage(name.toLatin1().constData()), id);
}

void TestMessages::registrationIsStable()
{
    const UINT a = RegisterWindowMessage("palomir-test-a");
    const UINT b = RegisterWindowMessage("palomir-test-b");
    QVERIFY(a >= 0xC000 && b >= 0xC000);
    QVERIFY(a != b);
    QCOMPARE(RegisterWindowMessage("palomir-test-a"), a);
    // Names are exact: case counts.
    QVERIFY(RegisterWindowMessage("PALOMIR-TEST-A") != a);
    const std::vector<UINT> ids = {UWM_SET_PROGRESS, UWM_STEP_PROGRESS, UWM_SET_ERROR, UWM_UPDATE_VIEW,
                                   UWM_SET_DISCONNECTED, UWM_THREAD1_FINISHED, UWM_THREAD2_FINISHED,
                                   UWM_THREAD3_FINISHED};
    // Compares each pair once: 8 ids make 28 comparisons.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        for (std::size_t j = i + 1; j < ids.size(); ++j)
            QVERIFY(ids[i] != ids[j]);
    }
}

void TestMessages::postFromAnotherThreadArrivesInOrder()
{
    CReceiver receiver;
    const HWND hWnd = receiver.Handle();
    QVERIFY(hWnd != 0);
    constexpr int nCount = 2000;
    std::atomic<int> nRefused{0};
    std::thread poster([&] {
        for (int i = 0; i < nCount; ++i) {
            // Alternating between two ids shows that order holds across different messages, not
            // just within one. Even numbers carry UWM_SET_ERROR.
            const UINT msg = i % 2 ? UWM_STEP_PROGRESS : UWM_SET_ERROR;
            if (!PostMessage(hWnd, msg, static_cast<WPARAM>(i), 0))
                ++nRefused;
        }
    });
    // The join comes before any check, so all 2000 posts are finished while this thread has not
    // yet run its event loop.
    poster.join();
    QCOMPARE(nRefused.load(), 0);
    // Posted, never sent: nothing arrives until the loop runs.
    QVERIFY(receiver.m_received.empty());
    // QTRY_COMPARE runs the event loop until the count matches or its timeout expires.
    QTRY_COMPARE(receiver.m_received.size(), std::size_t(nCount));
    for (int i = 0; i < nCount; ++i) {
        QCOMPARE(receiver.m_received[i], WPARAM(i));
        QCOMPARE(receiver.m_messages[i], i % 2 ? UWM_STEP_PROGRESS : UWM_SET_ERROR);
    }
}

void TestMessages::postToDestroyedReceiverIsLost()
{
    auto pReceiver = std::make_unique<CReceiver>();
    const HWND hWnd = pReceiver->Handle();
    // Queued, then the receiver goes before the loop runs.
    QVERIFY(PostMessage(hWnd, UWM_SET_ERROR, 150, 0));
    // Destroying the receiver discards its queued event along with it, as Qt drops events posted
    // to a deleted QObject.
    pReceiver.reset();
    QVERIFY(!PostMessage(hWnd, UWM_SET_ERROR, 150, 0));
    QCoreApplication::processEvents();
    // Handle 0 is refused like a stale one.
    QVERIFY(!PostMessage(0, UWM_SET_ERROR, 150, 0));

    // A new receiver never inherits the old handle.
    CReceiver other;
    QVERIFY(other.Handle() != hWnd);
    QVERIFY(!PostMessage(hWnd, UWM_SET_ERROR, 151, 0));
    QCoreApplication::processEvents();
    QVERIFY(other.m_received.empty());
}

// A worker keeps posting while the receiver is destroyed on this thread.
void TestMessages::destroyWhilePosting()
{
    // The outcome depends on thread timing, so the race is repeated for 20 rounds, each with a new
    // receiver.
    for (int nRound = 0; nRound < 20; ++nRound) {
        auto pReceiver = std::make_unique<CReceiver>();
        const HWND hWnd = pReceiver->Handle();
        std::atomic<bool> bStop{false};
        std::atomic<int> nAccepted{0};
        std::thread poster([&] {
            while (!bStop) {
                if (PostMessage(hWnd, UWM_STEP_PROGRESS, 0, 0))
                    ++nAccepted;
            }
        });
        // Waits until the worker has had a post accepted, so that the receiver is destroyed while
        // posting is really under way.
        QTRY_VERIFY(nAccepted.load() > 0);
        pReceiver.reset();
        // Once the destructor has returned no post may be accepted, even though the worker is
        // still trying.
        QVERIFY(!PostMessage(hWnd, UWM_STEP_PROGRESS, 0, 0));
        // The flag must be set before join(), otherwise the worker's loop would never end and this
        // thread would wait for ever.
        bStop = true;
        poster.join();
        QCoreApplication::processEvents();
    }
}

// Event delivery needs a QCoreApplication but no display, which is what the guiless macro
// provides.
QTEST_GUILESS_MAIN(TestMessages)
#include "tst_Messages.moc"
