#include "platform/Messages.h"

#include <QCoreApplication>
#include <QObject>

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#if defined(__SANITIZE_THREAD__)
#define PALOMIR_TSAN_ANNOTATE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PALOMIR_TSAN_ANNOTATE 1
#endif
#endif

#ifdef PALOMIR_TSAN_ANNOTATE
#include <sanitizer/tsan_interface.h>
#endif

namespace {

#ifdef PALOMIR_TSAN_ANNOTATE
// Qt's event queue is not instrumented, so ThreadSanitizer cannot see that posting a message
// happens before its delivery; the two ends say so themselves. No Q_OBJECT: the class exists
// only when the compiler defines the sanitizer's macro, which moc never sees, and it has no
// signals, slots or properties and is never cast.
class CTsanDeliveryFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        __tsan_acquire(pEvent);
        return false;
    }
};
#endif

std::mutex& RegistryMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

struct SRegistry
{
    std::map<std::string, UINT> names;
    UINT nextId = 0xC000;
    std::unordered_map<HWND, QObject*> windows;
    HWND nextHandle = 1;
};

SRegistry& Registry()
{
    static SRegistry s_registry;
    return s_registry;
}

} // namespace

UINT RegisterWindowMessage(const char* pszName)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    SRegistry& reg = Registry();
    auto [it, inserted] = reg.names.emplace(pszName, reg.nextId);
    if (inserted)
        ++reg.nextId;
    return it->second;
}

CPostedMessageEvent::CPostedMessageEvent(UINT msg, WPARAM w, LPARAM l, QString strText)
    : QEvent(EventType()), message(msg), wParam(w), lParam(l), text(std::move(strText))
{
}

QEvent::Type CPostedMessageEvent::EventType()
{
    static const QEvent::Type s_type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return s_type;
}

namespace {

bool Post(HWND hWnd, CPostedMessageEvent* pEvent)
{
    if (hWnd == 0) {
        delete pEvent;
        return false;
    }
    // postEvent under the registry lock: the receiver cannot be destroyed between lookup and
    // post, and Qt drops events still queued for an object when it is deleted.
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto it = Registry().windows.find(hWnd);
    if (it == Registry().windows.end()) {
        delete pEvent;
        return false;
    }
#ifdef PALOMIR_TSAN_ANNOTATE
    __tsan_release(pEvent);
#endif
    QCoreApplication::postEvent(it->second, pEvent);
    return true;
}

} // namespace

bool PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return Post(hWnd, new CPostedMessageEvent(msg, wParam, lParam));
}

bool PostText(HWND hWnd, UINT msg, const QString& strText)
{
    return Post(hWnd, new CPostedMessageEvent(msg, 0, 0, strText));
}

CWindowHandle::CWindowHandle(QObject* pReceiver)
{
#ifdef PALOMIR_TSAN_ANNOTATE
    pReceiver->installEventFilter(new CTsanDeliveryFilter(pReceiver));
#endif
    std::lock_guard<std::mutex> lock(RegistryMutex());
    SRegistry& reg = Registry();
    m_hWnd = reg.nextHandle++;
    reg.windows.emplace(m_hWnd, pReceiver);
}

CWindowHandle::~CWindowHandle()
{
    Release();
}

void CWindowHandle::Release()
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    if (m_hWnd != 0)
        Registry().windows.erase(m_hWnd);
    m_hWnd = 0;
}

