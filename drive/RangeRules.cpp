#include "drive/RangeRules.h"

#include "platform/NumberParse.h"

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
    if (strEndOrLength.startsWith(QLatin1Char('+')))
        SetRangeEnd(input, ERangeMode::Length, strEndOrLength.mid(1));
    else
        SetRangeEnd(input, ERangeMode::EndAddress, strEndOrLength);
}

EStatusCode CheckStart(EDriveOperation op, const QString& strStart, std::uint32_t& nStart)
{
    if (!ParseNumber(strStart, nStart) || FindWindow(nStart, op) == nullptr)
        return STATUS_INVALID_START;
    return STATUS_OK;
}

EStatusCode CheckRange(const SRangeInput& input, SRange& range)
{
    std::uint32_t nStart = 0;
    if (const EStatusCode status = CheckStart(input.op, input.strStart, nStart))
        return status;
    const SMemoryWindow* pWindow = FindWindow(nStart, input.op);
    std::uint32_t nEnd = 0;
    switch (input.mode) {
    case ERangeMode::EndAddress:
        if (!ParseNumber(input.strEnd, nEnd) || nEnd < nStart || nEnd > pWindow->nLast)
            return STATUS_INVALID_END;
        break;
    case ERangeMode::Length: {
        std::uint32_t nLength = 0;
        if (!ParseNumber(input.strLength, nLength))
            return STATUS_INVALID_LENGTH;
        nEnd = nStart + nLength - 1;  // wraps: catches 0 and lengths past 0xFFFFFFFF
        if (nEnd < nStart || nEnd > pWindow->nLast)
            return STATUS_INVALID_LENGTH;
        break;
    }
    case ERangeMode::FileLength:
        // No end-below-start test here: an empty file passes and moves nothing. A file
        // whose length wraps the 32-bit end is refused all the same, since it cannot fit.
        nEnd = nStart + static_cast<std::uint32_t>(input.nFileLength) - 1;
        if (input.nFileLength > std::uint64_t(pWindow->nLast - nStart) + 1)
            return STATUS_INVALID_LENGTH;
        break;
    }
    range.nStart = nStart;
    range.nEnd = nEnd;
    return STATUS_OK;
}

EStatusCode CheckWriteAddress(const QString& strAddress, std::uint32_t& nAddress)
{
    if (!ParseNumber(strAddress, nAddress) || FindWindow(nAddress, EDriveOperation::WriteBar) == nullptr)
        return STATUS_INVALID_ADDRESS;
    return STATUS_OK;
}
