#include "drive/AccessPreamble.h"

#include "drive/MemoryMap.h"
#include "usb/UsbController.h"

void SendAccessPreamble(CUsbController& controller)
{
    controller.WriteMemory(PREAMBLE_ADDRESS_1, PREAMBLE_VALUE, 1);
    controller.WriteMemory(PREAMBLE_ADDRESS_2, PREAMBLE_VALUE, 1);
}
