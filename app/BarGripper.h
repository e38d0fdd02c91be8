#pragma once
// The handle of a docked bar: a narrow strip of dots on its left, dragged to float the bar.

#include <QWidget>

class CBarGripper : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    QSize sizeHint() const override { return {8, 8}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The dots' colour: halfway between the bar's face and its text, so that they show on
    // light and dark palettes alike.
    QColor DotColor() const;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
};
