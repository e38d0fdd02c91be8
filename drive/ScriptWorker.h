#pragma once
// The write-script worker: runs a text file of "address value" lines against the drive.

#include "platform/Messages.h"

#include <QString>

// Heap record handed to the worker, which copies and frees it (and the path) at once.
struct ScriptThreadParams
{
    HWND hMainWnd = 0;
    QString* pFileName = nullptr;
};

// Thread function; posts progress, status codes and, last, UWM_THREAD1_FINISHED to hMainWnd.
unsigned ScriptThreadProc(ScriptThreadParams* pParams);
