/*
 * Turns a status number into text in two steps: a switch picks an English literal, then Qt
 * translates it. StatusText keeps the leading blank for display, and StatusLine builds on it to
 * make a one-line message with an optional reason.
 */
#include "platform/StatusCodes.h"

#include <QCoreApplication>

QString StatusText(EStatusCode nStatus)
{
    // The switch names every code, so a new one without a text is a compiler warning.
    const char* pszText = nullptr;
    // QT_TRANSLATE_NOOP only marks a literal for extraction and leaves it as it is, so the
    // translation happens at the end and follows the language in force at the call.
    switch (nStatus) {
    case STATUS_OK:
        return {};
    case STATUS_USB_ERROR:
        pszText = QT_TRANSLATE_NOOP("StatusText", " Usb error");
        break;
    case STATUS_FILE_ERROR:
        pszText = QT_TRANSLATE_NOOP("StatusText", " File error");
        break;
    case STATUS_INVALID_START:
        pszText = QT_TRANSLATE_NOOP("StatusText", " Invalid start address");
        break;
    case STATUS_INVALID_END:
        pszText = QT_TRANSLATE_NOOP("StatusText", " Invalid end address");
        break;
    case STATUS_INVALID_LENGTH:
        pszText = QT_TRANSLATE_NOOP("StatusText", " Invalid length");
        break;
    case STATUS_FIRMWARE_TOO_LONG:
        pszText = QT_TRANSLATE_NOOP("StatusText", " Firmware file too long");
        break;
    case STATUS_BINARY_TOO_LONG:
        pszText = QT_TRANSLATE_NOOP("StatusText", " Binary file too long");
        break;
    case STATUS_INVALID_ADDRESS:
        pszText = QT_TRANSLATE_NOOP("StatusText", " Invalid address");
        break;
    case STATUS_INVALID_DATA:
        pszText = QT_TRANSLATE_NOOP("StatusText", " Invalid data");
        break;
    case STATUS_VERIFY_FAILED:
        pszText = QT_TRANSLATE_NOOP("StatusText", " Verify failed");
        break;
    }
    // A number outside the enum matches no case and arrives here with the pointer still null.
    if (pszText == nullptr)
        return {};
    return QCoreApplication::translate("StatusText", pszText);
}

QString StatusLine(EStatusCode nStatus, const QString& strReason)
{
    QString strLine = StatusText(nStatus).trimmed();
    // STATUS_OK and unknown numbers have no text, so the number itself is shown: 0 gives "Status
    // 0", and 7 with the reason "x" gives "Status 7: x".
    if (strLine.isEmpty())
        strLine = QStringLiteral("Status %1").arg(unsigned(nStatus));
    if (!strReason.isEmpty())
        strLine += QStringLiteral(": ") + strReason;
    return strLine;
}
