#pragma once
// The heap record a transfer dialog hands to its download or upload worker. The worker
// copies it and frees it, and the path, at once.

#include "platform/Messages.h"

#include <QString>

#include <cstdint>
#include <memory>

struct SVerifyReport;

struct TransferParams
{
    HWND hMainWnd = 0;             // progress, status codes, disconnection
    HWND hDialog = 0;              // the finished message
    QString* pFileName = nullptr;  // heap copy of the chosen path
    std::uint32_t nStart = 0;      // first drive address
    std::uint32_t nEnd = 0;        // last drive address, inclusive
    // Set: the range is read back after the transfer and the verdict stored here, before
    // the finished message.
    std::shared_ptr<SVerifyReport> pVerify;
};

// What a worker keeps of its record.
struct STransferJob
{
    HWND hMainWnd = 0;
    HWND hDialog = 0;
    QString strFileName;
    std::uint32_t nStart = 0;
    std::uint32_t nEnd = 0;
    std::shared_ptr<SVerifyReport> pVerify;
};

// Copies the record and its path, then frees both: the worker owns them from its start.
inline STransferJob TakeTransferParams(TransferParams* pParams)
{
    STransferJob job{pParams->hMainWnd, pParams->hDialog, *pParams->pFileName, pParams->nStart, pParams->nEnd,
                     pParams->pVerify};
    delete pParams->pFileName;
    delete pParams;
    return job;
}
