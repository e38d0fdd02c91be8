/*
 * Builds the preamble in one place: the sending form wraps AddAccessPreamble in a sequence of its
 * own, so both forms issue the same writes in the same order.
 */
#include "drive/AccessPreamble.h"

#include "drive/MemoryMap.h"
#include "usb/CommandSequence.h"
#include "usb/UsbController.h"

void SendAccessPreamble(CUsbController& controller)
{
    CCommandSequence sequence;
    AddAccessPreamble(sequence);
    controller.RunSequence(sequence);
}

void AddAccessPreamble(CCommandSequence& sequence)
{
    sequence.Write(PREAMBLE_ADDRESS_1, PREAMBLE_VALUE, 1);
    sequence.Write(PREAMBLE_ADDRESS_2, PREAMBLE_VALUE, 1);
}
