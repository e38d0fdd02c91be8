#pragma once
// The application object: start-up, the three document templates, File New / Open / recent
// files, printer set-up and the About box.

#include "app/RecentFileList.h"
#include "link/TransportFactory.h"
#include "platform/FileChooser.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CDocTemplate;
class CMainFrame;
class CMorvelDoc;
class QPrinter;

class CMorvelApp : public QObject
{
    Q_OBJECT

public:
    CMorvelApp();
    ~CMorvelApp() override;

    // Start-up on the transport the environment asks for.
    bool InitInstance();
    // Start-up on a transport that is installed already. False: the program ends.
    bool InitInstance(const STransportSetup& setup);

    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    const std::vector<std::unique_ptr<CDocTemplate>>& Templates() const { return m_templates; }
    const STransportSetup& TransportSetup() const { return m_setup; }
    QStringList RecentFiles() const { return m_recentFiles.Files(); }

    void OnCommand(int nId);
    void OnFileNew();
    void OnFileOpen();
    void OnOpenRecentFile(int nIndex);
    void OnFilePrintSetup();
    void OnAppAbout();
    // Opens one more ROM window on the file (or activates the one showing it already).
    CMorvelDoc* OpenDocumentFile(const QString& strPath);

    // File, New's question and File, Open's file choice; tests replace them. The chooser
    // returns the index of the kind, or -1 when the user cancels.
    using NewTypeChooser = std::function<int(QWidget* pParent, const QStringList& names)>;
    void SetNewTypeChooser(NewTypeChooser chooser) { m_chooseNewType = std::move(chooser); }
    void SetOpenFileChooser(FileChooser chooser) { m_chooseOpenFile = std::move(chooser); }

private:
    STransportSetup m_setup;
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::unique_ptr<QPrinter> m_pPrinter;
    CRecentFileList m_recentFiles;
    NewTypeChooser m_chooseNewType;
    FileChooser m_chooseOpenFile = ShowFileDialog;
};
