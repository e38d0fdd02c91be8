#pragma once
// Registered window messages, window handles and a thread-safe PostMessage.
//
// A receiver (a QObject living on the user-interface thread) registers itself and gets a
// handle; any thread may post to that handle. Registration, lookup and posting are serialised
// with the receiver's destruction, so a message for a window that is gone is dropped quietly.

#include <QEvent>
#include <QString>
#include <cstdint>

class QObject;

using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using HWND = std::uint64_t;  // 0 is "no window"

// Same id for the same name, ids from 0xC000 upward; safe before QCoreApplication exists.
UINT RegisterWindowMessage(const char* pszName);

// Posts msg to the window; false when the handle names no live window.
bool PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The same with a text that travels with the message (a worker's note for the status bar).
bool PostText(HWND hWnd, UINT msg, const QString& strText);

// The event a receiver gets in QObject::event() for every posted message.
class CPostedMessageEvent : public QEvent
{
public:
    CPostedMessageEvent(UINT msg, WPARAM wParam, LPARAM lParam, QString strText = {});
    static QEvent::Type EventType();

    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    QString text;
};

// Gives a QObject a window handle for as long as this object lives. Make it a member of the
// receiver so that the handle dies with it.
class CWindowHandle
{
public:
    explicit CWindowHandle(QObject* pReceiver);
    ~CWindowHandle();
    CWindowHandle(const CWindowHandle&) = delete;
    CWindowHandle& operator=(const CWindowHandle&) = delete;

    HWND Handle() const { return m_hWnd; }
    void Release();  // unregisters early, e.g. at the start of the receiver's destructor

private:
    HWND m_hWnd;
};

// Windows messages the program uses besides the registered ones.
constexpr UINT WM_DEVICECHANGE = 0x0219;
constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr UINT DBT_DEVTYP_DEVICEINTERFACE = 5;
