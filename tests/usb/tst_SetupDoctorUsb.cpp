// The doctor on libusb's real Linux back end against emulated devices: no adapter, an
// adapter without permission, one whose interface another program holds, a working one.

#include "drive/AdapterSetupProbe.h"
#include "tests/usb/UsbTestbed.h"
#include "usb/LibusbTransport.h"
#include "usb/UsbController.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr int kAdapterDevNum = 2;


// Root ignores file modes; without these two capabilities the calling thread (libusb opens
// devices on it) meets the node's mode as any user would. Restored on destruction.
class CWithoutFileOverride
{
public:
    CWithoutFileOverride()
    {
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_bChanged = syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~CWithoutFileOverride()
    {
        if (m_bChanged)
            syscall(SYS_capset, &m_header, m_saved);
    }
    CWithoutFileOverride(const CWithoutFileOverride&) = delete;
    CWithoutFileOverride& operator=(const CWithoutFileOverride&) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_bChanged = false;
};

} // namespace

class TestSetupDoctorUsb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noAdapter();
    void adapterWithoutPermission();
    void interfaceHeldElsewhere();
    void workingAdapter();

private:
    // The checks against a fresh libusb context, so that each sees the devices as they are
    // now; the system facts come from an empty tree (no rule, no udev, no seat).
    std::vector<SSetupCheck> Run();
    static QString Results(const std::vector<SSetupCheck>& checks);

    std::shared_ptr<CSimAdapter> m_pSim;
    CUrbAdapter* m_pAdapter = nullptr;
    QTemporaryDir m_root;
};

std::vector<SSetupCheck> TestSetupDoctorUsb::Run()
{
    auto pTransport = std::make_shared<CLibusbTransport>();
    CAdapterSetupProbe probe(pTransport, ProbeLibusbStack(), CUsbSystemFacts(m_root.path()));
    return RunSetupChecks(probe, AdapterVendorId(), AdapterProductId());
}

QString TestSetupDoctorUsb::Results(const std::vector<SSetupCheck>& checks)
{
    QString str;
    for (const SSetupCheck& check : checks)
        str += check.result == ESetupResult::Ok ? 'o' : check.result == ESetupResult::Warning ? 'w'
             : check.result == ESetupResult::Failed ? 'F' : '-';
    return str;
}

void TestSetupDoctorUsb::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_pSim = std::make_shared<CSimAdapter>();
    Testbed().AddDevice(3, 0x046D, 0xC077, nullptr);
}

void TestSetupDoctorUsb::noAdapter()
{
    const std::vector<SSetupCheck> checks = Run();
    QCOMPARE(Results(checks), QStringLiteral("ooF---"));
    QVERIFY(checks[0].strDetail.startsWith(QLatin1String("libusb 1.0.")));
    QVERIFY(checks[2].strDetail.contains(QLatin1String("no adapter present")));
    QVERIFY(!IsSetupUsable(checks));
}

void TestSetupDoctorUsb::adapterWithoutPermission()
{
    m_pAdapter = &Testbed().AddDevice(kAdapterDevNum, AdapterVendorId(), AdapterProductId(), m_pSim);
    const std::string strNode = Testbed().DeviceNodeFile(kAdapterDevNum);
    struct stat st = {};
    QCOMPARE(::stat(strNode.c_str(), &st), 0);
    QCOMPARE(::chmod(strNode.c_str(), 0), 0);
    std::vector<SSetupCheck> checks;
    {
        CWithoutFileOverride asUser;
        checks = Run();
    }
    QCOMPARE(::chmod(strNode.c_str(), st.st_mode & 07777), 0);

    QCOMPARE(Results(checks), QStringLiteral("oooF--"));
    QCOMPARE(checks[2].strDetail, QStringLiteral("bus 001 device 002"));
    QCOMPARE(checks[3].strDetail, QStringLiteral("no permission to open /dev/bus/usb/001/002"));
    QVERIFY(checks[3].notes.join('\n').contains(QLatin1String("is not installed where udev reads it")));
    QVERIFY(m_pAdapter->ClaimedInterfaces().empty());
}

void TestSetupDoctorUsb::interfaceHeldElsewhere()
{
    m_pAdapter->SetClaimBusy(true);
    const std::vector<SSetupCheck> checks = Run();
    m_pAdapter->SetClaimBusy(false);

    QCOMPARE(Results(checks), QStringLiteral("ooooF-"));
    QCOMPARE(checks[4].strDetail, QStringLiteral("busy: another program holds the adapter"));
    QVERIFY(checks[4].notes.join('\n').contains(QLatin1String("no process has /dev/bus/usb/001/002 open")));
}

void TestSetupDoctorUsb::workingAdapter()
{
    m_pSim->ClearLog();
    const std::vector<SSetupCheck> checks = Run();
    QCOMPARE(Results(checks), QStringLiteral("oooooo"));
    QVERIFY(IsSetupUsable(checks));

    QString strExpected = QStringLiteral("80000:");
    for (std::uint32_t a = 0x80000; a < 0x80010; ++a)
        strExpected += QStringLiteral(" %1").arg(CSimAdapter::InitialRomByte(a), 2, 16, QLatin1Char('0'));
    QCOMPARE(checks[5].strDetail, strExpected);
    // The read went the way every view's read goes: the preamble, then one read command.
    const std::vector<SSimCommand> commands = m_pSim->Commands();
    QVERIFY(!commands.empty());
    QCOMPARE(commands.back().nCode, ADAPTER_CMD_READ_MEMORY);
    QCOMPARE(commands.back().nParam[0], 0x80000u);
    // The claim check let the interface go again.
    QVERIFY(m_pAdapter->ClaimedInterfaces().empty());
}

PALOMIR_USB_TESTBED_MAIN(TestSetupDoctorUsb)

#include "tst_SetupDoctorUsb.moc"
