/*
 * Gives a test a window handle and turns the message events that reach it into a list of
 * comparable records.
 */
#pragma once
// A window for tests: records every message posted to its handle, in order.

#include "platform/Messages.h"

#include <QEvent>
#include <QObject>
#include <QVector>

struct SPostedMessage
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const SPostedMessage& o) const
    {
        return message == o.message && wParam == o.wParam && lParam == o.lParam;
    }
};

class CPostedMessageLog : public QObject
{
public:
    CPostedMessageLog() : m_handle(this) {}
    HWND Handle() const { return m_handle.Handle(); }

    // No lock guards this list: event() fills it on the thread the object lives in, so read it
    // there, once events have been delivered.
    QVector<SPostedMessage> m_messages;

protected:
    bool event(QEvent* pEvent) override
    {
        if (pEvent->type() == CPostedMessageEvent::EventType()) {
            const auto* p = static_cast<CPostedMessageEvent*>(pEvent);
            m_messages.append({p->message, p->wParam, p->lParam});
            return true;
        }
        // Other events keep QObject's usual handling.
        return QObject::event(pEvent);
    }

private:
    CWindowHandle m_handle;
};
