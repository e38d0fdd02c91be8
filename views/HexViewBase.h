#pragma once
// A hex dump of one region of drive memory, 16 bytes a line. The view keeps no copy of drive
// memory: every repaint reads exactly the lines it draws, so refreshing means invalidating.

#include "views/HexViewLayout.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QFont>
#include <QImage>
#include <QRegion>
#include <QRawFont>
#include <QTimer>

#include <vector>

#include <cstdint>

class QMenu;

class CHexViewBase : public QAbstractScrollArea, protected CHexViewLayout
{
    Q_OBJECT

public:
    // Command ids of the context menu.
    static constexpr int ID_REFRESH = 101;
    static constexpr int ID_AUTO_REFRESH = 102;
    static constexpr int ID_GOTO = 103;
    static constexpr int AUTO_REFRESH_MS = 2000;

    explicit CHexViewBase(QWidget* pParent = nullptr);
    ~CHexViewBase() override;

    // Repaints the whole viewport, which reads the visible lines from the drive again.
    void Invalidate();

    const CHexViewLayout& Layout() const { return *this; }
    const QFont& Font() const { return m_font; }
    bool IsAutoRefresh() const { return m_bAutoRefresh; }
    bool IsCaretShown() const { return m_bCaretShown; }
    QRect CaretRect() const { return m_rcCaret; }  // viewport coordinates

    // Commands of the context menu.
    void OnRefresh();
    void OnAutoRefresh();
    void OnGoto();

protected:
    // What a region view sets after construction: the address window it shows.
    void SetRegion(std::uint32_t nBaseAddress, std::uint32_t nEndAddress);

    // Qt's event handlers, each mapped to the view's handler of that message.
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
    void timerEvent(QTimerEvent* pEvent) override;
    void scrollContentsBy(int dx, int dy) override;

    void OnSize();
    void OnVScroll(EScrollCode nCode);
    void OnHScroll(EScrollCode nCode);
    void OnMouseWheel(int nDelta);
    void OnKeyDown(int nKey);
    void OnChar(QChar ch);
    void OnLButtonDown(const QPoint& ptClient);
    void OnSetFocus();
    void OnKillFocus();
    void OnContextMenu(const QPoint& ptScreen);

    // Returns how many bytes from the start of the buffer were read; the rest were not.
    std::uint32_t ReadLines(std::uint32_t nFirstLine, std::uint8_t* pBuffer, std::uint32_t nCount);
    void WriteByte(std::uint32_t nOffset, std::uint8_t byValue);
    void MoveCaret(std::int32_t nDelta, std::int32_t nScroll, bool bInvalidate, bool bForce);
    void PlaceCaret();
    void HideCaret();

private:
    void OnScrollBarAction(bool bVertical, int nAction);
    void ScrollBy(bool bVertical, std::int64_t nDelta);
    void SyncScrollBars();
    void UpdateCaretArea(const QRect& rc);
    void ReadVisibleLines();
    void PrepareGlyphs();
    void DrawLines(QPainter& painter, const QRect& rcDirty);

    QFont m_font;
    // Glyphs of the font by Latin-1 code: lines are drawn as glyph runs at the measured
    // character pitch, which skips text shaping (the text is plain fixed-pitch ASCII).
    QRawFont m_rawFont;
    std::vector<quint32> m_glyphOfChar;
    qreal m_fCharAdvance = 0;
    bool m_bAutoRefresh = false;
    std::uint8_t m_byEdit = 0;

    QBasicTimer m_timerRefresh;
    QTimer m_timerBlink;
    bool m_bCaretShown = false;   // the caret is created and placed
    bool m_bCaretOn = false;      // blink phase
    QRect m_rcCaret;
    // What the last full paint read: a caret that blinks or moves redraws its cells from it,
    // so the caret never costs a read of the drive.
    std::vector<std::uint8_t> m_lastBytes;
    std::uint32_t m_nLastRead = 0;  // bytes of m_lastBytes that came from the drive
    std::uint32_t m_nLastFirst = 0;
    int m_nLastScrollX = 0;
    QSize m_sizeLast;
    bool m_bHaveLast = false;
    QRegion m_rgnCaretDirty;
};
