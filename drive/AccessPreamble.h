#pragma once
// The two 8-bit writes that open the drive's memory before a transfer or a view's access.
// Throws CUsbException. Hold the controller's Lock() across the preamble and the access it
// guards, so that no other thread's command comes between them.

class CUsbController;

void SendAccessPreamble(CUsbController& controller);
