#pragma once
// The download worker: reads a drive range in tenths and saves the chunks it completed.

#include "drive/TransferParams.h"

#include <atomic>

// Set to 1 by "Cancel"; read by the worker before each adapter command.
extern std::atomic<int> g_bCancelDownload;

// Thread function; posts progress, status codes and, last, UWM_THREAD2_FINISHED to hDialog.
unsigned DownloadThreadProc(TransferParams* pParams);
