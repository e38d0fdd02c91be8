#pragma once
// The write-script worker: runs a text file of "address value" lines against the drive.

#include "platform/Messages.h"

#include <QString>

#include <atomic>
#include <cstdint>

// Heap record handed to the worker, which copies and frees it (and the path) at once.
struct ScriptThreadParams
{
    HWND hMainWnd = 0;
    QString* pFileName = nullptr;
    // Optional, not owned, and must outlive the thread: receives the 1-based number of a line
    // refused with 157 or 158 before that status is posted, so a caller can name the line.
    std::atomic<std::uint32_t>* pFailedLine = nullptr;
};

// Thread function; posts progress, status codes and, last, UWM_THREAD1_FINISHED to hMainWnd.
unsigned ScriptThreadProc(ScriptThreadParams* pParams);
