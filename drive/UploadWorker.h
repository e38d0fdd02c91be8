#pragma once
// The upload worker: writes a file's bytes into a drive RAM range in tenths, one adapter
// command per byte, the range beyond the file's end padded with zeros.

#include "drive/TransferParams.h"

#include <atomic>

// Set to 1 by "Cancel"; read by the worker before each adapter command.
extern std::atomic<int> g_bCancelUpload;

// Thread function; posts progress, status codes, a view update and, last,
// UWM_THREAD3_FINISHED to hDialog. With the record's pVerify set, a whole upload is read back
// and compared with the bytes written (drive/MemoryVerify.h) before the closing messages.
unsigned UploadThreadProc(TransferParams* pParams);
