#pragma once
// The download worker: reads a drive range in tenths and saves the chunks it completed.

#include "drive/TransferJob.h"

#include <cstdint>

// Thread function; reports progress, status codes and, last, Finished(EWorker::Download).
// The job's token is read before each adapter command.
unsigned DownloadThreadProc(STransferJob job);

// The download's read of nCount bytes at nStart into pBuffer: the preamble, then the range in
// tenths, a progress step before each. Returns the bytes of the whole chunks read; a USB
// failure is reported (150, disconnection) and ends the read.
std::uint32_t ReadDriveRange(std::uint32_t nStart, unsigned char* pBuffer, std::uint32_t nCount,
                             const SharedControllerPtr& pLink, const CCancelToken& cancel, IWorkerSink& sink);
