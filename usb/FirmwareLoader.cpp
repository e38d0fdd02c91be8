/*
 * Brings a firmware file to the adapter's flash or RAM, and starts or resets the adapter. A file
 * is first read and checked completely, then optionally confirmed, and only then sent, so a
 * refused file never reaches the link. Each operation on the adapter goes through one helper that
 * locks the controller, runs it, closes the link and reports the outcome. A refused file is
 * reported apart from a failure on the link.
 */
#include "usb/FirmwareLoader.h"

#include "platform/StatusCodes.h"
#include "platform/Strings.h"
#include "res/StringTable.h"
#include "usb/SharedController.h"
#include "usb/UsbException.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <functional>

namespace {

// Callers pass literals marked with QT_TRANSLATE_NOOP, as the translation tools cannot pick up
// text passed through a variable; the context must be the same in both places.
QString Tr(const char* pszText)
{
    return QCoreApplication::translate("FirmwareLoader", pszText);
}

// "16,384 bytes" without the unit: grouped the same in every locale.
QString GroupedBytes(qint64 n)
{
    QString str = QString::number(n);
    // Works from the right so that earlier insertions do not shift later ones: 1234567 becomes
    // 1234,567 and then 1,234,567. Three digits or fewer stay as they are.
    for (qsizetype i = str.size() - 3; i > 0; i -= 3)
        str.insert(i, QLatin1Char(','));
    return str;
}

// Runs one adapter operation on the current controller with its lock held throughout, then
// closes the link. Reports are made after the lock is released.
EStatusCode RunAndDisconnect(const std::function<void(CUsbController&)>& operation, const CSharedController& link,
                             ILinkReporter* pReporter)
{
    // Fetched once, so that the operation, the close and the report all concern the same
    // controller.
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
        // Reached after a caught failure as well, and still under the lock, so no other user of
        // the lock comes between the operation and the close.
        pController->Close();
    }
    if (bFailed) {
        // The controller pointer is null here if there was none to run on.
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

EStatusCode ReadFirmwareFile(const QString& strPath, EFirmwareTarget target, SFirmwareImage& image, SRefusal* pRefusal)
{
    // Cleared first, so a refusal leaves no data from an earlier read in the caller's image.
    image = {};
    QFile file(strPath);
    const auto fileError = [&](const char* pszWhat) {
        return Refuse(pRefusal, STATUS_FILE_ERROR, ERefusalField::File,
                      Tr(pszWhat).arg(strPath, file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        return fileError(QT_TRANSLATE_NOOP("FirmwareLoader", "Cannot open %1: %2"));
    const std::uint32_t nLimit = FirmwareLimit(target);
    const auto tooLong = [&](qint64 nBytes, bool bAtLeast) {
        const QString strPlace = target == EFirmwareTarget::Flash ? Tr(QT_TRANSLATE_NOOP("FirmwareLoader", "the adapter's flash"))
                                                                  : Tr(QT_TRANSLATE_NOOP("FirmwareLoader", "the adapter's RAM"));
        // Once reading passes the limit it stops, so the full length is unknown and the text can
        // say only "more than".
        const char* pszText = bAtLeast ? QT_TRANSLATE_NOOP("FirmwareLoader", "%1 holds more than %2 bytes; %3 takes at most %4")
                                       : QT_TRANSLATE_NOOP("FirmwareLoader", "%1 holds %2 bytes; %3 takes at most %4");
        return Refuse(pRefusal, STATUS_FIRMWARE_TOO_LONG, ERefusalField::File,
                      Tr(pszText).arg(strPath, GroupedBytes(nBytes), strPlace, GroupedBytes(nLimit)));
    };
    // The whole size is compared: a file of 4 GiB and a few bytes is too long, not short.
    const qint64 nSize = file.size();
    if (nSize < 0)
        return fileError(QT_TRANSLATE_NOOP("FirmwareLoader", "Cannot read %1: %2"));
    if (nSize > static_cast<qint64>(nLimit))
        return tooLong(nSize, false);

    // Read until the end rather than trusting the reported size: a pipe or a file under /proc
    // reports 0 and would otherwise flash an empty image over the adapter's firmware.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(nLimit) + 1);
    qint64 nRead = 0;
    for (;;) {
        // The buffer is one byte longer than the limit and the loop ends once the limit is passed,
        // so there is room for at least one byte on each call. A result of 0 therefore means the
        // end of the file, not a full buffer.
        const qint64 n = file.read(reinterpret_cast<char*>(data.data()) + nRead, qint64(data.size()) - nRead);
        if (n < 0)
            return fileError(QT_TRANSLATE_NOOP("FirmwareLoader", "Cannot read %1: %2"));
        if (n == 0)
            break;
        nRead += n;
        if (nRead > static_cast<qint64>(nLimit))
            return tooLong(nLimit, true);
    }
    // A file cut short during the read would give a partial image. One that grew is accepted if it
    // still fits.
    if (nRead < nSize) {
        return Refuse(pRefusal, STATUS_FILE_ERROR, ERefusalField::File,
                      Tr(QT_TRANSLATE_NOOP("FirmwareLoader", "%1 shrank while it was read")).arg(strPath));
    }
    if (nRead == 0) {
        // Shares its status code with other file errors; the flag tells an empty file apart.
        image.bEmpty = true;
        return Refuse(pRefusal, STATUS_FILE_ERROR, ERefusalField::File, LoadString(IDS_FIRMWARE_EMPTY).arg(strPath));
    }
    // The buffer is filled up to the limit with 0xFF, while nFileLength keeps the real length,
    // which a RAM load sends.
    image.buffer.assign(nLimit, 0xFF);
    std::copy(data.begin(), data.begin() + nRead, image.buffer.begin());
    image.nFileLength = static_cast<std::uint32_t>(nRead);
    return STATUS_OK;
}

EStatusCode LoadFirmwareFile(const QString& strPath, EFirmwareTarget target, const CSharedController& link,
                             ILinkReporter* pReporter,
                             const FirmwareConfirm& confirm, SRefusal* pRefusal)
{
    SFirmwareImage image;
    // A local refusal is used because the reporter needs one even if the caller passed no
    // pRefusal.
    SRefusal refusal;
    const EStatusCode nStatus = ReadFirmwareFile(strPath, target, image, &refusal);
    if (nStatus != STATUS_OK) {
        if (pReporter != nullptr)
            pReporter->Refused(refusal);
        if (pRefusal != nullptr)
            *pRefusal = refusal;
        return nStatus;
    }
    // Declining is not an error: STATUS_OK comes back though nothing was sent. Without a confirm
    // function the image is sent straight away.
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
    // The smaller of the two lengths counts, so a stated length of 5000 with a buffer of 4000
    // bytes sends 4000.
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

// The link is closed afterwards here too, so it must be opened again before the next operation.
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
