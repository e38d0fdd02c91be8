#pragma once
// The download worker: reads a drive range in tenths and saves the chunks it completed.

#include "drive/TransferParams.h"

#include <atomic>
#include <cstdint>

// Set to 1 by "Cancel"; read by the worker before each adapter command.
extern std::atomic<int> g_bCancelDownload;

// Thread function; posts progress, status codes and, last, UWM_THREAD2_FINISHED to hDialog.
unsigned DownloadThreadProc(TransferParams* pParams);

// The download's read of nCount bytes at nStart into pBuffer: the preamble, then the range in
// tenths, a progress step before each. Returns the bytes of the whole chunks read; a USB
// failure is reported (150, disconnection) and ends the read.
std::uint32_t ReadDriveRange(std::uint32_t nStart, unsigned char* pBuffer, std::uint32_t nCount,
                             const std::atomic<int>* pCancel, HWND hMainWnd);
