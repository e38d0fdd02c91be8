#pragma once
// The column captions over a hex view's rows. It sits outside the scrolled area, so it stays
// put while the rows scroll up and down; across it moves with them.

#include <QWidget>

class CHexLinePainter;
class CHexViewLayout;

class CHexHeaderBar : public QWidget
{
    Q_OBJECT
public:
    // pRows: the widget that takes the wheel for the rows.
    CHexHeaderBar(const CHexViewLayout& layout, CHexLinePainter& painter, QWidget* pRows, QWidget* pParent);

    // A caption line and the rule under it.
    static int HeightFor(int nLineHeight) { return nLineHeight + 2; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    // Clicks on the captions stop here: the view would read them as clicks on its rows.
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    // The wheel over the captions scrolls the rows, as anywhere else in the view.
    void wheelEvent(QWheelEvent* pEvent) override;

private:
    const CHexViewLayout& m_layout;
    CHexLinePainter& m_painter;
    QWidget* m_pRows;
};
