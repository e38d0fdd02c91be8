#pragma once
// Drives the real main frame, its three views, the drive write bar, the transfer dialogs and
// the script run against the simulated adapter with a seeded random mix of operations, and
// checks after each step what the operation left in the simulated memory and the status bar.

#include "sim/SimFaultList.h"
#include "soak/SoakInvariants.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

class CHexViewBase;
class CMainFrame;
class CMorvelApp;
class CSimAdapter;
class CSimBus;

class CSoakRunner : public QObject
{
public:
    CSoakRunner(std::uint32_t nSeed, CSoakReport& report);
    ~CSoakRunner() override;

    // The application with its frame and the three views, auto refresh on.
    bool Start();
    void RunStep(int nStep);
    // Pending events delivered, views painted, workers joined.
    void Settle();
    void Finish();

    int Operations() const { return m_nOperations; }
    // How often each operation ran and how often it showed a status code.
    void PrintCounts() const;
    std::uint32_t FaultsStruck() const;

private:
    // The operations; each checks what it left in the drive's memory.
    void OpRepaint();
    void OpScroll();
    void OpTypeByte();
    void OpWriteBar();
    void OpDownload(bool bCancel);
    void OpUpload(bool bCancel);
    void OpScript();
    void OpFirmwareRam();
    void OpReconnect();
    void OpUnplug();
    void OpReplug();
    void OpBadRange();

    // Step frame: a fault armed and a cable pulled at random, the checks at the end.
    const char* ArmRandomFault();  // the fault's name for the step's label
    void StartCablePull();
    void EndCablePull();
    void CheckStepEnd();
    void ExpectStatus(unsigned nCode);
    QString CodesText() const;
    // Delivers events until done() holds.
    void WaitUntil(const std::function<bool()>& done);
    std::vector<CHexViewBase*> Views() const;
    CHexViewBase* RamView();
    bool StepFailed() const { return !m_codes.empty() || m_nDisconnects > 0; }

    int Random(int nLow, int nHigh);  // inclusive
    bool Chance(int nPercent) { return Random(1, 100) <= nPercent; }
    std::uint32_t RandomRamAddress(std::uint32_t nRoom, std::uint32_t& nWindowEnd);
    std::vector<std::uint8_t> RandomBytes(std::uint32_t nCount);
    QString NewFile(const char* pszStem);

    CSoakReport& m_report;
    std::mt19937 m_rng;
    QTemporaryDir m_dir;
    std::shared_ptr<CSimBus> m_pBus;
    std::shared_ptr<CSimAdapter> m_pAdapter;
    std::unique_ptr<CMorvelApp> m_pApp;
    CMainFrame* m_pFrame = nullptr;
    std::unique_ptr<CSoakShadow> m_pShadow;
    QString m_strScriptPath;
    int m_nOperations = 0;
    int m_nFile = 0;

    // Of the running step.
    std::vector<unsigned> m_codes;  // status codes reported to the frame, in delivery order
    int m_nDisconnects = 0;
    unsigned m_nExpected = 0;       // a status code the operation must have shown
    std::uint32_t m_nStruckBefore = 0;
    bool m_bPlugged = true;         // whether the adapter is on the bus, as the soak left it
    bool m_bReplugged = false;      // the cable went back in during the step
    bool m_bReconnected = false;    // the step connected anew
    ESimFault m_armed = ESimFault::Fail;
    std::unique_ptr<std::thread> m_pPuller;
    char m_szLabels[2][96] = {};
    struct SOpCount
    {
        int nRuns = 0;
        int nFailed = 0;
    };
    std::array<SOpCount, 14> m_counts{};
};
