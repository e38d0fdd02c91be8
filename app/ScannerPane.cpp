/*
 * Lays out the scanner's controls, translates the chosen conditions into scan steps, and passes
 * button presses on as signals. It runs no scan itself: its owner listens to the signals, reads
 * the range, type and step back through the getters, and reports progress through SetState and
 * ShowStatus. The candidates come from the shared results model, which also gives the value size
 * for GoTo and LabelRequested. Which controls are usable is decided in one place, UpdateFields,
 * which runs after each change of state, selection, model contents or of a combo box that governs
 * other fields.
 */
#include "app/ScannerPane.h"

#include "views/HexViewBase.h"
#include "views/ScanResults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// These strings are both what the combo box shows and what TypeText() returns, so changing one
// changes the text that callers receive.
const char* const kTypes[] = {"u8", "i8", "u16", "i16", "u32", "i32", "u16le", "i16le", "u32le", "i32le"};

QLineEdit* ValueEdit(QWidget* pParent, const QString& strTip)
{
    auto* pEdit = new QLineEdit(pParent);
    pEdit->setPlaceholderText(strTip);
    return pEdit;
}

} // namespace

CScannerPane::CScannerPane(CScanResults* pResults, QWidget* pParent)
    : QWidget(pParent), m_pResults(pResults)
{
    setObjectName(QStringLiteral("scannerPane"));
    auto* pLayout = new QVBoxLayout(this);

    auto* pGrid = new QGridLayout;
    int nRow = 0;
    m_pComboRange = new QComboBox(this);
    // RangeChoice() casts the index to ERange, so these items must keep the enum's order. The same
    // holds for the two condition combo boxes below with EFirst and ENext.
    m_pComboRange->addItems({tr("Region of the active window"), tr("Selection"), tr("Addresses")});
    m_pEditStart = ValueEdit(this, tr("start"));
    m_pEditEnd = ValueEdit(this, tr("end or +length"));
    pGrid->addWidget(new QLabel(tr("&Range:"), this), nRow, 0);
    // The label was created inside the addWidget call, so it is fetched back from its cell. The
    // buddy link lets the label's mnemonic move the focus to the combo box.
    qobject_cast<QLabel*>(pGrid->itemAtPosition(nRow, 0)->widget())->setBuddy(m_pComboRange);
    pGrid->addWidget(m_pComboRange, nRow, 1);
    pGrid->addWidget(m_pEditStart, nRow, 2);
    pGrid->addWidget(m_pEditEnd, nRow, 3);
    ++nRow;

    m_pComboType = new QComboBox(this);
    for (const char* pszType : kTypes)
        m_pComboType->addItem(QLatin1String(pszType));
    m_pCheckAligned = new QCheckBox(tr("&Aligned to its size"), this);
    pGrid->addWidget(new QLabel(tr("T&ype:"), this), nRow, 0);
    qobject_cast<QLabel*>(pGrid->itemAtPosition(nRow, 0)->widget())->setBuddy(m_pComboType);
    pGrid->addWidget(m_pComboType, nRow, 1);
    pGrid->addWidget(m_pCheckAligned, nRow, 2, 1, 2);
    ++nRow;

    m_pComboFirst = new QComboBox(this);
    m_pComboFirst->addItems({tr("Unknown value"), tr("Equal to"), tr("Between")});
    m_pEditFirstA = ValueEdit(this, tr("value"));
    m_pEditFirstB = ValueEdit(this, tr("and"));
    m_pBtnFirst = new QPushButton(tr("&First Scan"), this);
    pGrid->addWidget(m_pBtnFirst, nRow, 0);
    pGrid->addWidget(m_pComboFirst, nRow, 1);
    pGrid->addWidget(m_pEditFirstA, nRow, 2);
    pGrid->addWidget(m_pEditFirstB, nRow, 3);
    ++nRow;

    m_pComboNext = new QComboBox(this);
    m_pComboNext->addItems({tr("Equal to"), tr("Not equal to"), tr("Changed"), tr("Unchanged"), tr("Increased"),
                            tr("Decreased"), tr("Increased by"), tr("Decreased by"), tr("Between")});
    // Changed needs no value, so a next scan can be started without typing anything. The index
    // comes from the enum, which again relies on the items' order.
    m_pComboNext->setCurrentIndex(int(ENext::Changed));
    m_pEditNextA = ValueEdit(this, tr("value"));
    m_pEditNextB = ValueEdit(this, tr("and"));
    m_pBtnNext = new QPushButton(tr("&Next Scan"), this);
    pGrid->addWidget(m_pBtnNext, nRow, 0);
    pGrid->addWidget(m_pComboNext, nRow, 1);
    pGrid->addWidget(m_pEditNextA, nRow, 2);
    pGrid->addWidget(m_pEditNextB, nRow, 3);
    // The two value columns share the spare width equally; the button and combo columns keep to
    // what they need.
    pGrid->setColumnStretch(2, 1);
    pGrid->setColumnStretch(3, 1);
    pLayout->addLayout(pGrid);

    auto* pButtons = new QHBoxLayout;
    m_pBtnUndo = new QPushButton(tr("&Undo"), this);
    m_pBtnNew = new QPushButton(tr("Ne&w Scan"), this);
    m_pBtnCancel = new QPushButton(tr("Cancel"), this);
    m_pBtnLabel = new QPushButton(tr("&Label\u2026"), this);
    m_pLabelStatus = new QLabel(this);
    for (QPushButton* pButton : {m_pBtnUndo, m_pBtnNew, m_pBtnCancel, m_pBtnLabel})
        pButtons->addWidget(pButton);
    pButtons->addStretch(1);
    pLayout->addLayout(pButtons);
    // A line of its own that wraps: a long count or reason never widens the pane over the views.
    m_pLabelStatus->setWordWrap(true);
    m_pLabelStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pLayout->addWidget(m_pLabelStatus);

    m_pList = new QTreeView(this);
    m_pList->setModel(m_pResults);
    m_pList->setRootIsDecorated(false);
    m_pList->setUniformRowHeights(true);
    m_pList->setAllColumnsShowFocus(true);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setFont(CreateViewFont());
    m_pList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_pList->header()->setStretchLastSection(true);
    pLayout->addWidget(m_pList, 1);

    const auto goTo = [this](const QModelIndex& index) {
        // The row is checked against the model's present count before it is read.
        if (!index.isValid() || index.row() >= m_pResults->Count())
            return;
        const std::uint32_t nAddress = m_pResults->Row(index.row()).nAddress;
        // The range ends on the value's last byte: a 2-byte type at 0x1000 gives 0x1000 to 0x1001.
        emit GoTo(nAddress, nAddress + std::uint32_t(m_pResults->Type().nBytes) - 1);
    };
    connect(m_pList, &QAbstractItemView::doubleClicked, this, goTo);
    connect(m_pList, &QAbstractItemView::activated, this, goTo);
    connect(m_pBtnFirst, &QPushButton::clicked, this, &CScannerPane::FirstScanRequested);
    connect(m_pBtnNext, &QPushButton::clicked, this, &CScannerPane::NextScanRequested);
    connect(m_pBtnUndo, &QPushButton::clicked, this, &CScannerPane::UndoRequested);
    connect(m_pBtnNew, &QPushButton::clicked, this, &CScannerPane::NewScanRequested);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &CScannerPane::CancelRequested);
    connect(m_pBtnLabel, &QPushButton::clicked, this, [this] {
        // The row is looked up at the moment of the click, and without a selected row no signal is
        // sent.
        const int nRow = CurrentRow();
        if (nRow >= 0)
            emit LabelRequested(m_pResults->Row(nRow).nAddress, quint32(m_pResults->Type().nBytes));
    });
    // These three choices decide which edit fields apply. The type combo box is left out because
    // no other control depends on it.
    for (QComboBox* pCombo : {m_pComboRange, m_pComboFirst, m_pComboNext})
        connect(pCombo, &QComboBox::currentIndexChanged, this, &CScannerPane::UpdateFields);
    // A model reset clears the selection without a selectionChanged signal, so the Label button
    // would keep its old state without this connection.
    connect(m_pResults, &QAbstractItemModel::modelReset, this, &CScannerPane::UpdateFields);
    // The selection model exists only once the view has its model, so this must come after
    // setModel.
    connect(m_pList->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CScannerPane::UpdateFields);
    UpdateFields();
}

CScannerPane::ERange CScannerPane::RangeChoice() const
{
    return ERange(m_pComboRange->currentIndex());
}

QString CScannerPane::StartText() const
{
    return m_pEditStart->text().trimmed();
}

QString CScannerPane::EndText() const
{
    return m_pEditEnd->text().trimmed();
}

QString CScannerPane::TypeText() const
{
    return m_pComboType->currentText();
}

bool CScannerPane::Aligned() const
{
    return m_pCheckAligned->isChecked();
}

// Writes the chosen condition as text and lets ParseScanStep check it, so the pane has no number
// parsing of its own. Between with 1 and 9 becomes "1..9". An empty field is passed on as it is,
// for example as "=", and the parser's answer and reason go straight back to the caller. The true
// argument sets this call apart from the one in NextStep.
std::optional<SScanStep> CScannerPane::FirstStep(const SValueType& type, QString* pWhy) const
{
    const QString a = m_pEditFirstA->text().trimmed();
    const QString b = m_pEditFirstB->text().trimmed();
    QString strWord;
    switch (EFirst(m_pComboFirst->currentIndex())) {
    case EFirst::Unknown: strWord = QStringLiteral("any"); break;
    case EFirst::Equal: strWord = QLatin1Char('=') + a; break;
    case EFirst::Between: strWord = a + QLatin1String("..") + b; break;
    }
    return ParseScanStep(strWord, type, true, pWhy);
}

// Works as FirstStep does, with false for the parser's third argument. Increased by with 2 becomes
// "inc:2". For conditions that take no value, text left in the edit fields is ignored.
std::optional<SScanStep> CScannerPane::NextStep(const SValueType& type, QString* pWhy) const
{
    const QString a = m_pEditNextA->text().trimmed();
    const QString b = m_pEditNextB->text().trimmed();
    QString strWord;
    switch (ENext(m_pComboNext->currentIndex())) {
    case ENext::Equal: strWord = QLatin1Char('=') + a; break;
    case ENext::NotEqual: strWord = QLatin1String("!=") + a; break;
    case ENext::Changed: strWord = QStringLiteral("changed"); break;
    case ENext::Unchanged: strWord = QStringLiteral("unchanged"); break;
    case ENext::Increased: strWord = QStringLiteral("inc"); break;
    case ENext::Decreased: strWord = QStringLiteral("dec"); break;
    case ENext::IncreasedBy: strWord = QLatin1String("inc:") + a; break;
    case ENext::DecreasedBy: strWord = QLatin1String("dec:") + a; break;
    case ENext::Between: strWord = a + QLatin1String("..") + b; break;
    }
    return ParseScanStep(strWord, type, false, pWhy);
}

void CScannerPane::SetState(int nPasses, bool bCanUndo, bool bBusy, bool bAllowed)
{
    m_nPasses = nPasses;
    m_bBusy = bBusy;
    m_bAllowed = bAllowed;
    // UpdateFields recomputes the enabled state many times between calls, so the undo permission
    // is stored on the button as a property and read back there.
    m_pBtnUndo->setProperty("canUndo", bCanUndo);
    UpdateFields();
}

void CScannerPane::ShowStatus(const QString& strText, bool bError)
{
    m_pLabelStatus->setText(strText);
    // A fault stands out in bold, as in the find bar: the palette's bright text is white on
    // the light palette and would hide it.
    QFont font = m_pLabelStatus->font();
    // The weight is set both ways, so a normal message after a fault loses the bold again.
    font.setBold(bError);
    m_pLabelStatus->setFont(font);
}

QString CScannerPane::Status() const
{
    return m_pLabelStatus->text();
}

int CScannerPane::CurrentRow() const
{
    // The selected row counts here, not the view's current index, which can exist without a
    // selection.
    const QModelIndexList rows = m_pList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

// Recomputes every control from the stored state, so it can be called at any time and in any
// order. While idle and allowed, 0 passes opens the first scan's fields and closes the next
// scan's; with 2 passes it is the other way round.
void CScannerPane::UpdateFields()
{
    const bool bIdle = m_bAllowed && !m_bBusy;
    // At most one of these two is true; while a pass runs or scanning is not allowed, both are
    // false.
    const bool bNew = bIdle && m_nPasses == 0;
    const bool bNext = bIdle && m_nPasses > 0;
    m_pComboRange->setEnabled(bNew);
    // Start and end can be typed only for the Addresses choice; Region and Selection leave both
    // fields disabled.
    const bool bAddresses = RangeChoice() == ERange::Addresses;
    m_pEditStart->setEnabled(bNew && bAddresses);
    m_pEditEnd->setEnabled(bNew && bAddresses);
    m_pComboType->setEnabled(bNew);
    m_pCheckAligned->setEnabled(bNew);
    m_pComboFirst->setEnabled(bNew);
    const EFirst first = EFirst(m_pComboFirst->currentIndex());
    // Unknown uses neither value, Equal the first, Between both.
    m_pEditFirstA->setEnabled(bNew && first != EFirst::Unknown);
    m_pEditFirstB->setEnabled(bNew && first == EFirst::Between);
    m_pBtnFirst->setEnabled(bNew);
    m_pComboNext->setEnabled(bNext);
    const ENext next = ENext(m_pComboNext->currentIndex());
    // This list must match the cases in NextStep that put the first value into the text; a
    // condition missing here would leave its field closed to typing.
    const bool bNextValue = next == ENext::Equal || next == ENext::NotEqual || next == ENext::IncreasedBy
                            || next == ENext::DecreasedBy || next == ENext::Between;
    m_pEditNextA->setEnabled(bNext && bNextValue);
    m_pEditNextB->setEnabled(bNext && next == ENext::Between);
    m_pBtnNext->setEnabled(bNext);
    // Undo needs an earlier pass as well as the stored permission; a property that was never set
    // reads as false.
    m_pBtnUndo->setEnabled(bNext && m_pBtnUndo->property("canUndo").toBool());
    m_pBtnNew->setEnabled(bNext);
    m_pBtnCancel->setEnabled(m_bBusy);
    m_pBtnLabel->setEnabled(m_bAllowed && CurrentRow() >= 0);
}
