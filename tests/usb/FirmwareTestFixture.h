#pragma once
// A simulated adapter installed as the current controller, a folder for firmware files and a
// window that records what is posted to it.

#include "platform/Messages.h"
#include "platform/RegisteredMessages.h"
#include "sim/SimBus.h"
#include "usb/SharedController.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QObject>
#include <QTemporaryDir>

#include <memory>
#include <utility>

class CMessageSink : public QObject
{
public:
    CMessageSink() : m_handle(this) {}
    HWND Handle() const { return m_handle.Handle(); }

    // Delivers what is queued and hands back (message, wParam) pairs in posting order.
    QList<std::pair<UINT, WPARAM>> Take()
    {
        QCoreApplication::sendPostedEvents(this);
        return std::exchange(m_messages, {});
    }

    bool event(QEvent* pEvent) override
    {
        if (pEvent->type() != CPostedMessageEvent::EventType())
            return QObject::event(pEvent);
        const auto* pMsg = static_cast<CPostedMessageEvent*>(pEvent);
        m_messages.emplace_back(pMsg->message, pMsg->wParam);
        return true;
    }

private:
    CWindowHandle m_handle;
    QList<std::pair<UINT, WPARAM>> m_messages;
};

using MessageList = QList<std::pair<UINT, WPARAM>>;

inline MessageList Disconnected()
{
    return {{UWM_SET_DISCONNECTED, 0}};
}

inline MessageList Error(WPARAM nStatus)
{
    return {{UWM_SET_ERROR, nStatus}};
}

inline MessageList UsbFailure()
{
    return {{UWM_SET_ERROR, 150}, {UWM_SET_DISCONNECTED, 0}};
}

inline QByteArray Pattern(qint64 nSize)
{
    QByteArray bytes(nSize, '\0');
    for (qint64 i = 0; i < nSize; ++i)
        bytes[i] = static_cast<char>((i * 31 + (i >> 8) + 7) & 0xFF);
    return bytes;
}

struct SFirmwareRig
{
    SFirmwareRig()
        : pBus(std::make_shared<CSimBus>()), pAdapter(pBus->AddAdapter()),
          pController(std::make_shared<CUsbController>(pBus))
    {
        pController->Open();
        g_pUsbController.Exchange(pController);
        pAdapter->ClearLog();
    }
    ~SFirmwareRig() { g_pUsbController.Reset(); }

    // A file of nSize pattern bytes; sizes past 1 MiB are left sparse.
    QString WriteFile(const QString& strName, qint64 nSize) const
    {
        QFile file(dir.filePath(strName));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        if (nSize > (1 << 20))
            file.resize(nSize);
        else
            file.write(Pattern(nSize));
        return file.fileName();
    }

    QTemporaryDir dir;
    std::shared_ptr<CSimBus> pBus;
    std::shared_ptr<CSimAdapter> pAdapter;
    std::shared_ptr<CUsbController> pController;
};
