#pragma once
// The two 8-bit writes that open the drive's memory before a transfer or a view's access.
// Throws CUsbException. Hold the controller's Lock() across the preamble and the access it
// guards, so that no other thread's command comes between them; or add the preamble to a
// command sequence with the access behind it, which runs under one lock.

class CCommandSequence;
class CUsbController;

void SendAccessPreamble(CUsbController& controller);
// The same two writes, appended to sequence.
void AddAccessPreamble(CCommandSequence& sequence);
