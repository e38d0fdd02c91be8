#pragma once
// The upload worker: writes a file's bytes into a drive RAM range in tenths, one adapter
// command per byte, the range beyond the file's end padded with zeros.

#include "drive/TransferJob.h"

// Thread function; reports progress, status codes, a view update and, last,
// Finished(EWorker::Upload). The job's token is read before each adapter command. With the
// job's pVerify set, a whole upload is read back and compared with the bytes written
// (drive/MemoryVerify.h) before the closing reports.
unsigned UploadThreadProc(STransferJob job);
