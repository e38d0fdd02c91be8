#pragma once
// A hex dump of the bytes of one byte source, 16 bytes a line. The view keeps no copy of the
// source: every repaint reads exactly the lines it draws, so refreshing means invalidating.
// Of the last read it keeps the bytes, to mark those that the next read finds changed.

#include "views/ByteSource.h"
#include "views/HexCaretEditor.h"
#include "views/HexChangeTracker.h"
#include "views/HexLinePainter.h"
#include "views/HexSelection.h"
#include "views/HexViewLayout.h"

#include "drive/DriveLink.h"
#include "drive/LabelSet.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QFont>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

class CCompareSession;
class CHexHeaderBar;
struct SHexKey;

// The views' fixed-pitch font, 10 points on the screen; the panes that show bytes use it too,
// so that start-up matches one fixed-pitch family, not two.
QFont CreateViewFont();

class CHexViewBase : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Command ids of the context menu.
    static constexpr int ID_REFRESH = 101;
    static constexpr int ID_AUTO_REFRESH = 102;
    static constexpr int ID_GOTO = 103;
    static constexpr int ID_COPY = 104;
    static constexpr int ID_DOWNLOAD_SELECTION = 105;
    static constexpr int ID_LABEL = 106;
    static constexpr int ID_COMPARE = 107;
    static constexpr int ID_STOP_COMPARE = 108;
    static constexpr int ID_WATCH = 109;
    static constexpr int AUTO_REFRESH_MS = 2000;
    // The periods auto refresh offers, the default first.
    static constexpr int REFRESH_PERIODS_MS[] = {AUTO_REFRESH_MS, 1000, 500, 200, 100};
    static constexpr int DRAG_SCROLL_MS = 50;

    // Until a source is set the view shows an empty range.
    explicit CHexViewBase(QWidget* pParent = nullptr);
    ~CHexViewBase() override;

    // The link a live region reads and writes over, and where the view reports: a failed
    // read or write its status 150 and the disconnection, a refused digit or address its
    // status (the main frame's relay).
    void SetDriveLink(CDriveLink link) { m_link = std::move(link); }
    const CDriveLink& DriveLink() const { return m_link; }
    // What the view shows: its range, read at every repaint and written by typing. The caret
    // and the scroll position go to the range's start.
    void SetSource(std::shared_ptr<CByteSource> pSource);
    const std::shared_ptr<CByteSource>& Source() const { return m_pSource; }

    // The session's labels: drawn under their bytes, named in the tooltip and the caret values,
    // and what "Label…" adds to. None until set.
    void SetLabels(CLabelSet* pLabels);
    CLabelSet* Labels() const { return m_pLabels; }
    // Whether the last paint underlined byte nAddress as labelled.
    bool IsLabelDrawn(std::uint32_t nAddress) const;
    // The tooltip over nAddress: the covering label's name and its value as last read; empty
    // where no label is.
    QString LabelToolTip(std::uint32_t nAddress) const;

    // Repaints the whole viewport, which reads the visible lines from the source again.
    void Invalidate();

    // "Compare with…": every repaint's read goes to the compare, and the bytes that differ
    // from its reference are tinted. Null ends it.
    void SetCompare(std::shared_ptr<CCompareSession> pCompare);
    const std::shared_ptr<CCompareSession>& Compare() const { return m_pCompare; }
    // Whether the last paint tinted byte nAddress as differing.
    bool IsDifferenceDrawn(std::uint32_t nAddress) const;
    // F7 / Shift+F7: the caret to the start of the next run of differences after it (or of
    // the last one before it). False when there is none that way.
    bool GotoDifference(bool bForward);

    const CHexViewLayout& Layout() const { return m_layout; }
    const QFont& Font() const { return m_font; }
    // The text's size: a wide screen gives the views a larger font to fill their columns.
    void SetFontPixelSize(int nPixels);
    // The width a line and the spare character take at that font size, for choosing one.
    int TextWidthAt(int nPixels) const;
    // Digits of the caret's byte typed so far: 0, or 1 while the high digit is held.
    std::uint32_t Nibble() const { return m_editor.Nibble(); }
    // Whether typing goes to the text column (characters) rather than the hex digits.
    bool IsCaretInText() const { return m_layout.CaretInText(); }
    bool IsAutoRefresh() const { return m_bAutoRefresh; }
    int RefreshPeriod() const { return m_nRefreshMs; }
    // Window, "Pause all refresh": the timer stops while paused; auto refresh and its period
    // stay as chosen and go on when the pause ends.
    void SetRefreshPaused(bool bPaused);
    bool IsRefreshPaused() const { return m_bRefreshPaused; }
    // Whether the view's auto refresh timer runs now.
    bool IsRefreshTimerActive() const { return m_timerRefresh.isActive(); }
    bool IsCaretShown() const { return m_bCaretShown; }
    QRect CaretRect() const { return m_rcCaret; }  // viewport coordinates
    const CHexSelection& Selection() const { return m_selection; }
    // The caret's address, where the goto and transfer dialogs start.
    std::uint32_t CaretAddress() const { return m_layout.BaseAddress() + static_cast<std::uint32_t>(m_layout.Caret()); }
    // The selection's first and last address; false when nothing is selected.
    bool SelectedRange(std::uint32_t& nFirst, std::uint32_t& nLast) const;
    QWidget* HeaderBar() const;
    // The caret's address and the numbers that start there, from the last read.
    QString CaretValuesText() const { return m_strCaretValues; }

    // What the last read brought and which of its bytes the drive changed.
    const CHexChangeTracker& ChangeTracker() const { return m_tracker; }

    // A byte the user wrote to the drive through another window: shown at once if it is in
    // the range of this view's live source, and not taken for the drive's own change at the
    // next read. A static source does not hold drive memory and ignores it.
    void OnByteWrittenElsewhere(std::uint32_t nAddress, std::uint8_t byValue);

    // Whether "Download selection" may start a transfer now (not while a script runs). Only a
    // view over the live drive downloads.
    void SetDownloadAllowed(bool bAllowed) { m_bDownloadAllowed = bAllowed; }

    // Commands of the context menu.
    void OnRefresh();
    void OnAutoRefresh();
    // Auto refresh on, every nMs milliseconds.
    void OnRefreshPeriod(int nMs);
    void OnGoto();
    // The caret to nFirst with nFirst to nLast selected (a match found), scrolled into sight;
    // false when the range is not the source's.
    bool SelectRange(std::uint32_t nFirst, std::uint32_t nLast);
    // The selected bytes, read again from the source, as hex text on the clipboard.
    void OnCopy();
    void OnDownloadSelection();
    // "Label…": names the caret's byte or the selection, or edits the label the caret is in.
    void OnLabel();
    // The caret on nFirst and nFirst to nLast selected, scrolled into sight (the labels
    // pane's "go there"). False when the range is not in the view's region.
    bool ShowRange(std::uint32_t nFirst, std::uint32_t nLast);
    // Whether "Download selection" is offered: a selection of drive memory, downloads allowed.
    bool CanDownloadSelection() const;

signals:
    void CaretValuesChanged(const QString& strText);
    // The download dialog, filled in with a range (end address included).
    void DownloadRequested(quint32 nStart, quint32 nEnd);
    // A typed byte reached the drive (live sources only).
    void ByteWritten(quint32 nAddress, quint8 byValue);
    // The context menu's "Compare with…" and "Stop comparing": the frame owns the choice.
    void CompareRequested();
    void StopCompareRequested();
    // "Watch": the caret's byte or the selection into the watch list.
    void WatchRequested();
    // A label's value as this repaint read it (see LabelValueText).
    void LabelValueRead(const QString& strName, const QString& strValue);
    // The drive's bytes this repaint read (live sources only), from nFirst on.
    void LiveBytesRead(quint32 nFirst, const QByteArray& bytes);

protected:
    // Qt's event handlers, each mapped to the view's handler of that message.
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    bool event(QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
    void timerEvent(QTimerEvent* pEvent) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* pEvent) override;

    void OnSize();
    void OnVScroll(EScrollCode nCode);
    void OnHScroll(EScrollCode nCode);
    void OnMouseWheel(int nDelta);
    void OnKeyDown(const SHexKey& key);
    void OnChar(QChar ch);
    void OnLButtonDown(const QPoint& ptClient, bool bExtend);
    void OnSetFocus();
    void OnKillFocus();
    void OnContextMenu(const QPoint& ptScreen);

    // Returns how many bytes from the start of the buffer were read; the rest were not.
    std::uint32_t ReadLines(std::uint32_t nFirstLine, std::uint8_t* pBuffer, std::uint32_t nCount);
    // The same from any address of the source; failures are reported as a paint's are.
    std::uint32_t ReadBytes(std::uint32_t nAddress, std::uint8_t* pBuffer, std::uint32_t nCount);
    // Whether a byte typed at nAddress may be written: the source's rule (RAM, not ROM, on
    // the drive; nowhere in a read-only source).
    bool CanWriteAt(std::uint32_t nAddress) const;
    // True when the byte landed in the source.
    bool WriteByte(std::uint32_t nOffset, std::uint8_t byValue);
    void MoveCaret(std::int32_t nDelta, std::int32_t nScroll, bool bInvalidate, bool bForce);
    void PlaceCaret();
    void HideCaret();

private:
    void OnScrollBarAction(bool bVertical, int nAction);
    void OnScrollBarValue(bool bVertical, int nValue);
    void ScrollBy(bool bVertical, std::int64_t nDelta);
    void SyncScrollBars();
    void UpdateDecoration(const QRect& rc);
    // A drag's pointer above or below the view: scrolls a line; false when it is inside.
    bool DragScrollStep();
    void DragTo(const QPoint& pt);
    void UpdateSelection(const CHexSelection& before);
    void ClearSelection();
    // Drops a held digit; its byte shows the last read again.
    void DropHeldDigit();
    void UpdateCaretRow();
    // Tab: typing moves between the hex digits and the text column, on the same byte.
    void SwitchCaretColumn();
    void ReadVisibleLines();
    // Starts or stops the refresh timer as auto refresh and the pause want it.
    void UpdateRefreshTimer();
    void UpdateCaretValues();
    // Marks the read lines' labelled bytes for the painter and reports the labels' values.
    void UpdateLabelled();
    QPoint KeyboardMenuPoint() const;

    CHexViewLayout m_layout;
    CHexCaretEditor m_editor;
    std::shared_ptr<CByteSource> m_pSource;
    QMetaObject::Connection m_connSourceChanged;
    CDriveLink m_link;
    QFont m_font;
    CHexLinePainter m_painter;
    CHexHeaderBar* m_pHeader = nullptr;
    bool m_bAutoRefresh = false;
    bool m_bRefreshPaused = false;
    int m_nRefreshMs = AUTO_REFRESH_MS;
    bool m_bDownloadAllowed = true;

    QBasicTimer m_timerRefresh;
    QBasicTimer m_timerDragScroll;
    QPoint m_ptDrag;  // where the drag's pointer was last seen, viewport coordinates
    QTimer m_timerBlink;
    bool m_bCaretShown = false;   // the caret is created and placed
    bool m_bCaretOn = false;      // blink phase
    QRect m_rcCaret;
    // The last full paint's read: a blinking caret or a changed selection redraws its cells
    // from it without reading the source; the next read compares with it.
    CHexChangeTracker m_tracker;
    std::vector<std::uint8_t> m_readBuffer;
    std::uint32_t m_nLastFirst = 0;
    int m_nLastScrollX = 0;
    QSize m_sizeLast;
    bool m_bHaveLast = false;
    QRegion m_rgnDecorationDirty;

    CHexSelection m_selection;
    bool m_bDragging = false;
    bool m_bSyncingBars = false;
    QString m_strCaretValues;
    QPointer<CLabelSet> m_pLabels;
    QMetaObject::Connection m_connLabelsChanged;
    std::shared_ptr<CCompareSession> m_pCompare;
};
