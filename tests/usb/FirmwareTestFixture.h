#pragma once
// A simulated adapter installed as the current controller of a link slot, a folder for
// firmware files and a reporter that records what the link reports.

#include "sim/SimBus.h"
#include "usb/SharedController.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QObject>
#include <QTemporaryDir>

#include <memory>
#include <mutex>
#include <utility>

enum class EReport
{
    Error,
    Disconnected,
};

using MessageList = QList<std::pair<EReport, unsigned>>;

// Records the link's reports in order, on whatever thread they come.
class CMessageSink : public ILinkReporter
{
public:
    // What was reported so far, handed back once.
    MessageList Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_messages, {});
    }

    void Error(unsigned nStatus) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.append({EReport::Error, nStatus});
    }
    void Disconnected() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.append({EReport::Disconnected, 0});
    }

private:
    std::mutex m_mutex;
    MessageList m_messages;
};

inline MessageList Disconnected()
{
    return {{EReport::Disconnected, 0}};
}

inline MessageList Error(unsigned nStatus)
{
    return {{EReport::Error, nStatus}};
}

inline MessageList UsbFailure()
{
    return {{EReport::Error, 150}, {EReport::Disconnected, 0}};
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
        pLink->Exchange(pController);
        pAdapter->ClearLog();
    }
    ~SFirmwareRig() { pLink->Reset(); }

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
    SharedControllerPtr pLink = std::make_shared<CSharedController>();
};
