#include "platform/Messages.h"

#include <QCoreApplication>
#include <QObject>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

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

std::atomic<HWND> g_hMainWnd{0};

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

CPostedMessageEvent::CPostedMessageEvent(UINT msg, WPARAM w, LPARAM l)
    : QEvent(EventType()), message(msg), wParam(w), lParam(l)
{
}

QEvent::Type CPostedMessageEvent::EventType()
{
    static const QEvent::Type s_type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return s_type;
}

bool PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (hWnd == 0)
        return false;
    // postEvent under the registry lock: the receiver cannot be destroyed between lookup and
    // post, and Qt drops events still queued for an object when it is deleted.
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto it = Registry().windows.find(hWnd);
    if (it == Registry().windows.end())
        return false;
    QCoreApplication::postEvent(it->second, new CPostedMessageEvent(msg, wParam, lParam));
    return true;
}

CWindowHandle::CWindowHandle(QObject* pReceiver)
{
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
    if (g_hMainWnd.load() == m_hWnd)
        g_hMainWnd.store(0);
    m_hWnd = 0;
}

HWND AfxGetMainWnd()
{
    return g_hMainWnd.load();
}

void AfxSetMainWnd(HWND hWnd)
{
    g_hMainWnd.store(hWnd);
}
