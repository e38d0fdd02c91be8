#pragma once
// The status bar's connection LED: a circle the pane's height at its left edge, green when the
// adapter is connected and red when not, changing shade every second, then its caption.

#include <QBasicTimer>
#include <QFont>
#include <QWidget>

class CStatusLed : public QWidget
{
    Q_OBJECT

public:
    static constexpr int BLINK_MS = 1000;

    explicit CStatusLed(QWidget* pParent = nullptr);
    ~CStatusLed() override;

    void SetConnected(bool bConnected);

    bool IsConnected() const { return m_bConnected; }
    bool IsLit() const { return m_bLit; }
    // The LED's colour in the current state and phase.
    QColor LedColor() const;
    QString Caption() const;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void timerEvent(QTimerEvent* pEvent) override;

private:
    bool m_bLit = false;
    QFont m_font;
    bool m_bConnected = false;
    QBasicTimer m_timer;
};
