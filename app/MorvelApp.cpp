#include "app/MorvelApp.h"

#include "app/AboutDlg.h"
#include "app/ChildFrame.h"
#include "app/DocTemplate.h"
#include "app/MainFrame.h"
#include "app/MorvelDoc.h"
#include "app/NewTypeDlg.h"
#include "platform/AppSettings.h"
#include "platform/Strings.h"
#include "res/Menus.h"
#include "res/StringTable.h"
#include "views/RegionViews.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QPageSetupDialog>
#include <QPrinter>

CMorvelApp::CMorvelApp()
{
    m_chooseNewType = [](QWidget* pParent, const QStringList& names) {
        CNewTypeDlg dlg(names, pParent);
        return dlg.exec() == QDialog::Accepted ? dlg.Selection() : -1;
    };
}

CMorvelApp::~CMorvelApp()
{
    // Windows first: they tell their documents, which belong to the templates.
    m_pMainFrame.reset();
    m_templates.clear();
}

bool CMorvelApp::InitInstance()
{
    // A simulator setting that cannot be used is told on stderr and the window comes up all
    // the same: faults that do not parse arm nothing, a refused memory file keeps its
    // built-in contents and is never saved over.
    const STransportOptions options = TransportOptionsFromEnvironment();
    if (options.bSimulate && !options.strSimFaultsError.isEmpty())
        qWarning("palomir: %s; no faults armed", qUtf8Printable(options.strSimFaultsError));
    if (options.bSimulate && !options.strSimLinkError.isEmpty())
        qWarning("palomir: %s; no link timing", qUtf8Printable(options.strSimLinkError));
    if (!options.strQueueError.isEmpty())
        qWarning("palomir: %s; %u used", qUtf8Printable(options.strQueueError), USB_QUEUE_DEPTH_DEFAULT);
    const STransportSetup setup = CreateTransport(options);
    for (const QString& strProblem : setup.simProblems)
        qWarning("palomir: %s; the simulator uses its built-in contents instead and never writes there",
                 qUtf8Printable(strProblem));
    return InitInstance(setup);
}

bool CMorvelApp::InitInstance(const STransportSetup& setup)
{
    m_setup = setup;
    // Before the first read: settings an older version kept elsewhere come along once.
    if (MigrateAppSettings() == ESettingsMigration::Failed)
        qWarning("palomir: the settings in %s could not be moved to %s; they are not used",
                 qUtf8Printable(SettingsFilePath(SETTINGS_OLD_ORGANISATION, SETTINGS_OLD_APPLICATION)),
                 qUtf8Printable(SettingsFilePath(SETTINGS_ORGANISATION, SETTINGS_APPLICATION)));
    m_recentFiles.ReadList();

    for (const unsigned nId : {IDR_ROM_VIEW, IDR_RAM_INTERNAL_VIEW, IDR_RAM_EXTERNAL_VIEW})
        m_templates.push_back(std::make_unique<CDocTemplate>(nId));

    // The frame connects to the adapter while it is created, before any view reads.
    m_pMainFrame = std::make_unique<CMainFrame>(m_setup);
    m_pMainFrame->SetAppCommandHandler([this](int nId) { OnCommand(nId); });
    if (!m_pMainFrame->Create()) {
        m_pMainFrame.reset();
        return false;
    }
    m_pMainFrame->SetRecentFiles(m_recentFiles.Files());

    // One window per region; the last one opened is the active one.
    for (const auto& pTemplate : m_templates)
        pTemplate->OpenDocumentFile(QString(), m_pMainFrame.get());

    // The command line has no effect.
    m_pMainFrame->PlaceOnScreen();
    m_pMainFrame->show();
    return true;
}

void CMorvelApp::OnCommand(int nId)
{
    if (nId >= ID_FILE_MRU_FILE1 && nId < ID_FILE_MRU_FILE1 + CRecentFileList::SIZE) {
        OnOpenRecentFile(nId - ID_FILE_MRU_FILE1);
        return;
    }
    switch (nId) {
    case ID_FILE_NEW: OnFileNew(); break;
    case ID_FILE_OPEN: OnFileOpen(); break;
    case ID_FILE_PRINT_SETUP: OnFilePrintSetup(); break;
    case ID_APP_ABOUT: OnAppAbout(); break;
    default: break;
    }
}

void CMorvelApp::OnFileNew()
{
    if (m_templates.empty() || !m_pMainFrame)
        return;
    QStringList names;
    for (const auto& pTemplate : m_templates)
        names.append(pTemplate->FileNewName());
    const int nChoice = m_templates.size() == 1 ? 0 : m_chooseNewType(m_pMainFrame.get(), names);
    if (nChoice < 0 || nChoice >= static_cast<int>(m_templates.size()))
        return;
    m_templates[static_cast<std::size_t>(nChoice)]->OpenDocumentFile(QString(), m_pMainFrame.get());
}

void CMorvelApp::OnFileOpen()
{
    if (!m_pMainFrame)
        return;
    const QString strPath = m_chooseOpenFile(m_pMainFrame.get(), {EFileDialog::Open, LoadString(IDS_OPEN), QString(), LoadString(IDS_ALL_FILES_FILTER)});
    if (!strPath.isEmpty())
        OpenDocumentFile(strPath);
}

void CMorvelApp::OnOpenRecentFile(int nIndex)
{
    const QStringList files = m_recentFiles.Files();
    if (nIndex < 0 || nIndex >= files.size())
        return;
    if (!QFileInfo(files[nIndex]).isFile()) {
        // A file that has gone leaves the list instead of opening an empty window.
        m_recentFiles.Remove(nIndex);
        m_recentFiles.WriteList();
        if (m_pMainFrame)
            m_pMainFrame->SetRecentFiles(m_recentFiles.Files());
        return;
    }
    OpenDocumentFile(files[nIndex]);
}

CMorvelDoc* CMorvelApp::OpenDocumentFile(const QString& strPath)
{
    if (m_templates.empty() || !m_pMainFrame)
        return nullptr;
    const QString strFull = QFileInfo(strPath).absoluteFilePath();
    CMorvelDoc* pDoc = nullptr;
    for (const auto& pTemplate : m_templates) {
        for (CMorvelDoc* pOpen : pTemplate->Documents()) {
            if (!pOpen->Frames().isEmpty() && pOpen->PathName() == strFull)
                pDoc = pOpen;
        }
    }
    if (pDoc != nullptr)
        m_pMainFrame->MdiArea()->setActiveSubWindow(pDoc->Frames().front());
    else
        pDoc = m_templates.front()->OpenDocumentFile(strFull, m_pMainFrame.get());
    if (pDoc != nullptr) {
        m_recentFiles.Add(strFull);
        m_recentFiles.WriteList();
        m_pMainFrame->SetRecentFiles(m_recentFiles.Files());
    }
    return pDoc;
}

void CMorvelApp::OnFilePrintSetup()
{
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>();
    QPageSetupDialog dlg(m_pPrinter.get(), m_pMainFrame.get());
    dlg.exec();
}

void CMorvelApp::OnAppAbout()
{
    CAboutDlg dlg(m_pMainFrame.get());
    dlg.exec();
}
