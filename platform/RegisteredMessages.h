#pragma once
// The program's registered messages, registered by name during static initialisation.

#include "platform/Messages.h"

extern const UINT UWM_SET_PROGRESS;
extern const UINT UWM_STEP_PROGRESS;
extern const UINT UWM_SET_ERROR;
extern const UINT UWM_UPDATE_VIEW;
extern const UINT UWM_SET_DISCONNECTED;
extern const UINT UWM_THREAD1_FINISHED;
extern const UINT UWM_THREAD2_FINISHED;
extern const UINT UWM_THREAD3_FINISHED;
// A worker's note for the status bar; the text travels with the message (PostText).
extern const UINT UWM_SET_NOTE;
