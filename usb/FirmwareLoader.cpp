#include "usb/FirmwareLoader.h"

#include "platform/StatusCodes.h"
#include "usb/SharedController.h"
#include "usb/UsbException.h"

#include <QFile>

#include <algorithm>
#include <functional>

namespace {

// Runs one adapter operation on the current controller with its lock held throughout, then
// closes the link. Reports are made after the lock is released.
EStatusCode RunAndDisconnect(const std::function<void(CUsbController&)>& operation, const CSharedController& link,
                             ILinkReporter* pReporter)
{
    const UsbControllerPtr pController = link.Get();
    bool bFailed = pController == nullptr;
    CUsbException cause;  // not open, unless the operation failed
    if (pController != nullptr) {
        auto lock = pController->Lock();
        try {
            operation(*pController);
        } catch (const CUsbException& e) {
            bFailed = true;
            cause = e;
        }
        pController->Close();
    }
    if (bFailed) {
        ReportUsbFailure(pController.get(), &link, pReporter, &cause);
        return STATUS_USB_ERROR;
    }
    if (pReporter != nullptr)
        pReporter->Disconnected();
    return STATUS_OK;
}

} // namespace

std::uint32_t FirmwareLimit(EFirmwareTarget target)
{
    return target == EFirmwareTarget::Flash ? FIRMWARE_FLASH_LIMIT : FIRMWARE_RAM_LIMIT;
}

EStatusCode ReadFirmwareFile(const QString& strPath, EFirmwareTarget target, SFirmwareImage& image)
{
    image = {};
    QFile file(strPath);
    if (!file.open(QIODevice::ReadOnly))
        return STATUS_FILE_ERROR;
    const std::uint32_t nLimit = FirmwareLimit(target);
    // The whole size is compared: a file of 4 GiB and a few bytes is too long, not short.
    const qint64 nSize = file.size();
    if (nSize < 0)
        return STATUS_FILE_ERROR;
    if (nSize > static_cast<qint64>(nLimit))
        return STATUS_FIRMWARE_TOO_LONG;

    // Read until the end rather than trusting the reported size: a pipe or a file under /proc
    // reports 0 and would otherwise flash an empty image over the adapter's firmware.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(nLimit) + 1);
    qint64 nRead = 0;
    for (;;) {
        const qint64 n = file.read(reinterpret_cast<char*>(data.data()) + nRead, qint64(data.size()) - nRead);
        if (n < 0)
            return STATUS_FILE_ERROR;
        if (n == 0)
            break;
        nRead += n;
        if (nRead > static_cast<qint64>(nLimit))
            return STATUS_FIRMWARE_TOO_LONG;
    }
    if (nRead < nSize)
        return STATUS_FILE_ERROR;  // the file shrank under us
    if (nRead == 0) {
        image.bEmpty = true;
        return STATUS_FILE_ERROR;
    }
    image.buffer.assign(nLimit, 0xFF);
    std::copy(data.begin(), data.begin() + nRead, image.buffer.begin());
    image.nFileLength = static_cast<std::uint32_t>(nRead);
    return STATUS_OK;
}

EStatusCode LoadFirmwareFile(const QString& strPath, EFirmwareTarget target, const CSharedController& link,
                             ILinkReporter* pReporter,
                             const FirmwareConfirm& confirm)
{
    SFirmwareImage image;
    const EStatusCode nStatus = ReadFirmwareFile(strPath, target, image);
    if (nStatus != STATUS_OK) {
        if (pReporter != nullptr)
            pReporter->Error(nStatus);
        return nStatus;
    }
    if (confirm && !confirm(strPath, image))
        return STATUS_OK;
    return SendFirmwareImage(image, target, link, pReporter);
}

EStatusCode SendFirmwareImage(const SFirmwareImage& image, EFirmwareTarget target, const CSharedController& link,
                              ILinkReporter* pReporter)
{
    // The flash always takes a whole image; never let a short buffer be read past its end.
    std::vector<std::uint8_t> flashImage;
    if (target == EFirmwareTarget::Flash) {
        flashImage = image.buffer;
        flashImage.resize(FIRMWARE_FLASH_LIMIT, 0xFF);
    }
    const auto nRamLength = static_cast<unsigned>(std::min<std::size_t>(image.nFileLength, image.buffer.size()));
    return RunAndDisconnect(
        [&](CUsbController& controller) {
            if (target == EFirmwareTarget::Flash)
                controller.FlashFirmware(flashImage.data());
            else
                controller.LoadRam(nRamLength, image.buffer.data());
        },
        link, pReporter);
}

EStatusCode ExecuteAdapterFirmware(const CSharedController& link, ILinkReporter* pReporter)
{
    return RunAndDisconnect(
        [](CUsbController& controller) { controller.SendCommand(ADAPTER_CMD_EXECUTE, ADAPTER_EXECUTE_ADDRESS); },
        link, pReporter);
}

EStatusCode ResetAdapter(const CSharedController& link, ILinkReporter* pReporter)
{
    return RunAndDisconnect([](CUsbController& controller) { controller.SendCommand(ADAPTER_CMD_RESET); },
                            link, pReporter);
}
