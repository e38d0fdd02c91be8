#pragma once
// What the download and upload dialog suites share: dialogs whose file question the test
// answers, typing and clicking into their controls, and a driver for the real file questions.

#include "TransferTestSupport.h"

#include "drive/DownloadWorker.h"
#include "drive/DriveDownloadDlg.h"
#include "drive/DriveUploadDlg.h"
#include "platform/AppSettings.h"
#include "platform/NumEdit.h"
#include "drive/UploadWorker.h"
#include "tests/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <vector>


template <class TDialog>
class CAnswering : public TDialog
{
public:
    explicit CAnswering(CDriveLink link) : TDialog(nullptr, std::move(link))
    {
        this->SetFileChooser([this](QWidget*, const SFileQuestion& question) {
            m_asked << question.strFolder;
            return m_strAnswer;
        });
    }

    QString m_strAnswer;
    QStringList m_asked;  // the initial folder of every question
};

using CDownloadDlg = CAnswering<CDriveDownloadDlg>;
using CUploadDlg = CAnswering<CDriveUploadDlg>;

inline void Type(QLineEdit* pEdit, const QString& strText)
{
    QVERIFY(pEdit != nullptr);
    pEdit->clear();
    QTest::keyClicks(pEdit, strText);
}

inline void Click(QAbstractButton* pButton)
{
    QVERIFY(pButton != nullptr);
    pButton->click();
}

// A dialog's field by its name in a test's table: "start", "end", "length", "file"; null
// for any other name.
inline QWidget* FieldNamed(const CTransferDlgBase& dlg, const QString& strName)
{
    if (strName == QLatin1String("start"))
        return dlg.StartEdit();
    if (strName == QLatin1String("end"))
        return dlg.EndEdit();
    if (strName == QLatin1String("length"))
        return dlg.LengthEdit();
    if (strName == QLatin1String("file"))
        return dlg.FileField();
    return nullptr;
}

// Exactly the reason line of pAtFault shows, right under its field, with strText; for a status
// text (they start with a blank) the line shows the full reason of the refusal with that status
// instead (the reason texts are checked where they are made). Every other reason line is
// hidden. A null pAtFault: none shows.
inline void VerifyReasons(CTransferDlgBase& dlg, const QWidget* pAtFault, const QString& strText)
{
    dlg.layout()->activate();
    for (const char* pszName : {"start", "end", "length", "file"}) {
        const QString strName = QString::fromLatin1(pszName);
        const QWidget* pField = FieldNamed(dlg, strName);
        QLabel* pReason = dlg.FieldReason(pField);
        QVERIFY2(pReason != nullptr, qPrintable(strName));
        if (pField != pAtFault) {
            QVERIFY2(!pReason->isVisible(), qPrintable(strName + QStringLiteral(": ") + pReason->text()));
            continue;
        }
        QVERIFY2(pReason->isVisible(), qPrintable(strName));
        if (strText.startsWith(QLatin1Char(' '))) {
            QCOMPARE(StatusText(dlg.LastRefusal().status), strText);
            QVERIFY(!dlg.LastRefusal().strReason.isEmpty());
            QCOMPARE(pReason->text(), dlg.LastRefusal().strReason);
        } else {
            QCOMPARE(pReason->text(), strText);
        }
        // Under its own field, in the field's column, and inside the dialog.
        const QRect rcField(pField->mapTo(&dlg, QPoint(0, 0)), pField->size());
        const QRect rcReason(pReason->mapTo(&dlg, QPoint(0, 0)), pReason->size());
        QCOMPARE(rcReason.left(), rcField.left());
        QVERIFY(rcReason.top() >= rcField.bottom());
        QVERIFY(rcReason.top() - rcField.bottom() < rcField.height());
        QVERIFY(dlg.rect().contains(rcReason));
        // The whole reason shows: none is cut off.
        QVERIFY2(pReason->height() >= pReason->sizeHint().height() && pReason->width() >= pReason->sizeHint().width(),
                 qPrintable(QStringLiteral("%1: %2x%3 for %4x%5").arg(strName).arg(pReason->width()).arg(pReason->height())
                                .arg(pReason->sizeHint().width()).arg(pReason->sizeHint().height())));
        // Drawn in an error colour, not the text colour.
        QVERIFY(pReason->palette().color(QPalette::WindowText) != dlg.palette().color(QPalette::WindowText));
    }
}

inline bool WriteFileBytes(const QString& strPath, const QByteArray& bytes)
{
    QFile f(strPath);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Answers the modal dialogs that open while it lives, one step per dialog, from a polling
// timer: each step gets the active modal widget of its kind and acts on it. What a step does
// to end its dialog is queued, so that a dialog it opens in turn is served too.
class CModalDriver : public QObject
{
public:
    using Step = std::function<void(QWidget*)>;

    CModalDriver()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
        m_waiting.start();
    }
    void FileDialog(std::function<void(QFileDialog*)> step)
    {
        m_steps.push_back({true, [step](QWidget* p) { step(static_cast<QFileDialog*>(p)); }});
    }
    void MessageBox(std::function<void(QMessageBox*)> step)
    {
        m_steps.push_back({false, [step](QWidget* p) { step(static_cast<QMessageBox*>(p)); }});
    }
    bool Done() const { return m_steps.empty(); }

private:
    void Poll()
    {
        QWidget* pModal = QApplication::activeModalWidget();
        // A step that never matches fails the test rather than hanging it.
        if (m_waiting.hasExpired(20000)) {
            if (auto* pDialog = qobject_cast<QDialog*>(pModal))
                pDialog->reject();
            return;
        }
        if (m_steps.empty() || pModal == nullptr || !pModal->isVisible() || pModal == m_pLast)
            return;
        const bool bFileDialog = qobject_cast<QFileDialog*>(pModal) != nullptr;
        if (!bFileDialog && qobject_cast<QMessageBox*>(pModal) == nullptr)
            return;
        if (bFileDialog != m_steps.front().first)
            return;
        m_pLast = pModal;
        m_waiting.restart();
        const Step step = m_steps.front().second;
        m_steps.erase(m_steps.begin());
        step(pModal);
    }

    QTimer m_timer;
    QElapsedTimer m_waiting;
    std::vector<std::pair<bool, Step>> m_steps;  // true: the step is a file dialog's
    QPointer<QWidget> m_pLast;  // served already; a dialog shown again is a new one
};

inline QLineEdit* NameEdit(QFileDialog* pDialog)
{
    return pDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

inline QString NameBox(QFileDialog* pDialog)
{
    QLineEdit* pEdit = NameEdit(pDialog);
    return pEdit != nullptr ? pEdit->text() : QStringLiteral("<no name box>");
}

// Types strPath into the name box and presses the dialog's OK, after the step has returned.
// (selectFile() leaves a focused name box alone.)
inline void Choose(QFileDialog* pDialog, const QString& strPath)
{
    if (QLineEdit* pEdit = NameEdit(pDialog))
        pEdit->setText(strPath);
    QDialog* pBase = pDialog;  // QFileDialog's own accept() is reached through the base
    QTimer::singleShot(0, pDialog, [pBase] { pBase->accept(); });
}

inline void Dismiss(QDialog* pDialog)
{
    QTimer::singleShot(0, pDialog, [pDialog] { pDialog->reject(); });
}

inline void Press(QMessageBox* pBox, QMessageBox::StandardButton button)
{
    QAbstractButton* pButton = pBox->button(button);
    QTimer::singleShot(0, pButton, [pButton] { pButton->click(); });
}

inline QByteArray Rom(std::uint32_t nAddress, std::uint32_t nCount)
{
    QByteArray out;
    for (std::uint32_t i = 0; i < nCount; ++i)
        out.append(char(CSimAdapter::InitialRomByte(nAddress + i)));
    return out;
}

inline int CountCode(const std::vector<SSimCommand>& cmds, std::uint32_t nCode)
{
    return int(std::count_if(cmds.begin(), cmds.end(), [&](const SSimCommand& c) { return c.nCode == nCode; }));
}

// What each dialog suite starts from: a fresh folder, simulated adapter and message log per
// case, and settings kept away from the real user's (the "Verify" box lives there).
class CTransferDlgFixture
{
protected:
    void InitTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    }
    void Init()
    {
        OpenAppSettings().clear();
        m_pDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_pDir->isValid());
        m_pRig = std::make_unique<SSimRig>();
        m_pLog = std::make_unique<CMessageLog>();
        m_pLog->SetLink(m_pRig->pLink);
    }
    void Cleanup()
    {
        m_pLog.reset();
        m_pRig.reset();
        m_pDir.reset();
    }
    QString Path(const QString& name) const { return m_pDir->filePath(name); }
    // The rig's link, reporting to the log as a frame's does.
    CDriveLink Link() const { return CDriveLink(m_pRig->pLink, m_pLog->Relay()); }

    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<SSimRig> m_pRig;
    std::unique_ptr<CMessageLog> m_pLog;
    QTemporaryDir m_config;
};
