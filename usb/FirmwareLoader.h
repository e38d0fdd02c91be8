#pragma once
// Loading firmware into the adapter and the adapter's execute and reset commands, shared by
// the firmware dialog and the command line. Each operation that reaches the adapter ends by
// closing the link and reporting the adapter as disconnected; a talk to the adapter after it
// needs a new connection.
//
// Each runs on the controller in the link's slot; reports (the status code, the
// disconnection) go to pReporter, which may be null where nobody listens. The status code is
// returned as well.

#include "platform/Refusal.h"
#include "platform/StatusCodes.h"
#include "usb/SharedController.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

enum class EFirmwareTarget
{
    Flash,
    Ram,
};

constexpr std::uint32_t FIRMWARE_FLASH_LIMIT = 0x8000;  // the whole flash image
constexpr std::uint32_t FIRMWARE_RAM_LIMIT = 0x2000;

std::uint32_t FirmwareLimit(EFirmwareTarget target);

struct SFirmwareImage
{
    std::vector<std::uint8_t> buffer;  // the limit's size, 0xFF beyond the file's bytes
    std::uint32_t nFileLength = 0;
    bool bEmpty = false;               // the file could be read but held no byte (STATUS_FILE_ERROR)
};

// Reads the file into a fresh image. Returns STATUS_OK, STATUS_FILE_ERROR (cannot be opened or
// read, or empty) or STATUS_FIRMWARE_TOO_LONG (longer than the target's limit); the image is
// only valid on STATUS_OK; *pRefusal, when given, says why it was refused. An empty file is
// refused: flashed, it would erase the adapter's firmware to 0xFF.
EStatusCode ReadFirmwareFile(const QString& strPath, EFirmwareTarget target, SFirmwareImage& image,
                             SRefusal* pRefusal = nullptr);

// Sends a read image to the current controller: the whole 0xFF-padded buffer to the flash,
// or exactly the file's bytes to the RAM.
EStatusCode SendFirmwareImage(const SFirmwareImage& image, EFirmwareTarget target, const CSharedController& link,
                              ILinkReporter* pReporter);

// Asked with the read file before anything is sent; false sends nothing.
using FirmwareConfirm = std::function<bool(const QString& strPath, const SFirmwareImage& image)>;

// Reads the file and sends it to the current controller: the whole 0xFF-padded image to the
// flash, or exactly the file's bytes to the RAM. A file error sends nothing and leaves the
// link alone. A confirm that answers false leaves everything as it was, posts nothing and
// returns STATUS_OK. A refusal is reported with its reason, and given in *pRefusal too.
EStatusCode LoadFirmwareFile(const QString& strPath, EFirmwareTarget target, const CSharedController& link,
                             ILinkReporter* pReporter, const FirmwareConfirm& confirm = {},
                             SRefusal* pRefusal = nullptr);

// Command 1 with the firmware's entry address, and command 0.
EStatusCode ExecuteAdapterFirmware(const CSharedController& link, ILinkReporter* pReporter);
EStatusCode ResetAdapter(const CSharedController& link, ILinkReporter* pReporter);
