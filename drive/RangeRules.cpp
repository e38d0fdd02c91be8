/*
 * Turns typed text into checked addresses and ranges, or into a status code with a readable
 * reason. The start is checked first, because the window it lies in sets the limit for the end,
 * the length or the file's size. A range has to fit in that single window. Results meant for the
 * user go through Refuse with the field at fault, and the text helpers below build the wording
 * from the same window table that the checks use.
 */
#include "drive/RangeRules.h"

#include "platform/NumberParse.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

// All reasons share the translation context "Reasons", so a changed text or context no longer
// matches its translation.
QString Tr(const char* pszText)
{
    return QCoreApplication::translate("Reasons", pszText);
}

QString PastWindowReason(const QString& strField, std::uint32_t nValue, const SMemoryWindow& window)
{
    return Tr("%1 %2 runs past the window's end at %3").arg(strField, HexNumber(nValue), HexNumber(window.nLast));
}

} // namespace

QString HexNumber(std::uint32_t n)
{
    return QString::asprintf("0x%X", n);
}

QString AllowedWindows(EDriveOperation op)
{
    QStringList windows;
    for (const SMemoryWindow& window : {WINDOW_RAM_INTERNAL, WINDOW_ROM, WINDOW_RAM_EXTERNAL}) {
        // Asking FindWindow about each window's first address keeps this text in step with the
        // rule the checks apply.
        if (FindWindow(window.nFirst, op) != nullptr)
            windows << HexNumber(window.nFirst) + QChar(0x2013) + HexNumber(window.nLast);
    }
    // takeLast needs a non-empty list, which holds because both RAM windows are open to every
    // operation. A download gives "0x8000–0xFFFF, 0x80000–0x9FFFF or 0x400000–0x43FFFF".
    const QString strLast = windows.takeLast();
    return windows.isEmpty() ? strLast : Tr("%1 or %2").arg(windows.join(QStringLiteral(", ")), strLast);
}

QString NotANumberReason(const QString& strField, const QString& strText)
{
    if (strText.isEmpty())
        return Tr("%1 is empty").arg(strField);
    // Both values go into one arg call, so a typed "%1" is shown as it is and not replaced in its
    // turn.
    return Tr("%1 \"%2\" is not a number: 0x and hex digits, or decimal digits").arg(strField, strText);
}

void SetRangeEnd(SRangeInput& input, ERangeMode mode, const QString& strText)
{
    input.mode = mode;
    if (mode == ERangeMode::EndAddress)
        input.strEnd = strText;
    else if (mode == ERangeMode::Length)
        input.strLength = strText;
}

void SetRangeEnd(SRangeInput& input, const QString& strEndOrLength)
{
    // "+0x100" becomes the length "0x100". A lone "+" leaves an empty length, which CheckRange
    // later refuses as empty.
    if (strEndOrLength.startsWith(QLatin1Char('+')))
        SetRangeEnd(input, ERangeMode::Length, strEndOrLength.mid(1));
    else
        SetRangeEnd(input, ERangeMode::EndAddress, strEndOrLength);
}

// Call this right after the failed open, while errorString still describes that failure.
SRefusal FileOpenRefusal(const QFile& file)
{
    return SRefusal{STATUS_FILE_ERROR, ERefusalField::File,
                    Tr("Cannot open %1: %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString())};
}

EStatusCode CheckStart(EDriveOperation op, const QString& strStart, std::uint32_t& nStart, SRefusal* pRefusal)
{
    const QString strField = Tr("Start");
    if (!ParseNumber(strStart, nStart))
        return Refuse(pRefusal, STATUS_INVALID_START, ERefusalField::Start, NotANumberReason(strField, strStart));
    // nStart has already been written when the window test fails, so callers must go by the status
    // and not by the value.
    if (FindWindow(nStart, op) == nullptr) {
        return Refuse(pRefusal, STATUS_INVALID_START, ERefusalField::Start,
                      Tr("%1 must lie in %2").arg(strField, AllowedWindows(op)));
    }
    return STATUS_OK;
}

EStatusCode CheckRange(const SRangeInput& input, SRange& range, SRefusal* pRefusal)
{
    std::uint32_t nStart = 0;
    // The test relies on STATUS_OK being zero; any other status ends the check here.
    if (const EStatusCode status = CheckStart(input.op, input.strStart, nStart, pRefusal))
        return status;
    // This cannot be null: CheckStart has just found a window for the same address and operation.
    const SMemoryWindow* pWindow = FindWindow(nStart, input.op);
    std::uint32_t nEnd = 0;
    switch (input.mode) {
    case ERangeMode::EndAddress: {
        const QString strField = Tr("End");
        auto refuse = [&](const QString& strReason) {
            return Refuse(pRefusal, STATUS_INVALID_END, ERefusalField::End, strReason);
        };
        if (!ParseNumber(input.strEnd, nEnd))
            return refuse(NotANumberReason(strField, input.strEnd));
        // An end equal to the start is accepted and means one byte.
        if (nEnd < nStart)
            return refuse(Tr("%1 %2 lies before the start %3").arg(strField, HexNumber(nEnd), HexNumber(nStart)));
        if (nEnd > pWindow->nLast)
            return refuse(Tr("%1 %2 lies past the window's end at %3")
                              .arg(strField, HexNumber(nEnd), HexNumber(pWindow->nLast)));
        break;
    }
    case ERangeMode::Length: {
        const QString strField = Tr("Length");
        auto refuse = [&](const QString& strReason) {
            return Refuse(pRefusal, STATUS_INVALID_LENGTH, ERefusalField::Length, strReason);
        };
        std::uint32_t nLength = 0;
        if (!ParseNumber(input.strLength, nLength))
            return refuse(NotANumberReason(strField, input.strLength));
        // Zero has to be refused before the end is computed, since it would put the end one below
        // the start.
        if (nLength == 0)
            return refuse(Tr("%1 must be at least 1").arg(strField));
        nEnd = nStart + nLength - 1;  // wraps: catches lengths past 0xFFFFFFFF
        // From 0x8000, length 0x8000 ends at 0xFFFF and fits, while 0x8001 ends at 0x10000 and is
        // refused. Length 0xFFFFFFFF wraps to 0x7FFE, below the start.
        if (nEnd < nStart || nEnd > pWindow->nLast)
            return refuse(PastWindowReason(strField, nLength, *pWindow));
        break;
    }
    case ERangeMode::FileLength:
        // No end-below-start test here: an empty file passes and moves nothing. A file
        // whose length wraps the 32-bit end is refused all the same, since it cannot fit.
        nEnd = nStart + static_cast<std::uint32_t>(input.nFileLength) - 1;
        // The full 64-bit length is compared with the room left, so a wrapped nEnd cannot pass. A
        // start of 0xFFF0 leaves 16 bytes.
        if (input.nFileLength > std::uint64_t(pWindow->nLast - nStart) + 1) {
            // HexNumber takes 32 bits, so a longer length is formatted separately to show its real
            // size.
            const QString strLength = input.nFileLength > 0xFFFFFFFFu
                ? QString::asprintf("0x%llX", static_cast<unsigned long long>(input.nFileLength))
                : HexNumber(static_cast<std::uint32_t>(input.nFileLength));
            return Refuse(pRefusal, STATUS_INVALID_LENGTH, ERefusalField::File,
                          Tr("File length %1 runs past the window's end at %2")
                              .arg(strLength, HexNumber(pWindow->nLast)));
        }
        break;
    }
    // The caller's range is written only after every check has passed; a refusal leaves it as it
    // was.
    range.nStart = nStart;
    range.nEnd = nEnd;
    return STATUS_OK;
}

EStatusCode CheckWriteAddress(const QString& strAddress, std::uint32_t& nAddress, SRefusal* pRefusal)
{
    const QString strField = Tr("Address");
    if (!ParseNumber(strAddress, nAddress)) {
        return Refuse(pRefusal, STATUS_INVALID_ADDRESS, ERefusalField::Address,
                      NotANumberReason(strField, strAddress));
    }
    if (FindWindow(nAddress, EDriveOperation::WriteBar) == nullptr) {
        return Refuse(pRefusal, STATUS_INVALID_ADDRESS, ERefusalField::Address,
                      Tr("%1 must lie in %2").arg(strField, AllowedWindows(EDriveOperation::WriteBar)));
    }
    return STATUS_OK;
}
