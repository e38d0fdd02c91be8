#pragma once
// The status bar's error pane: white text on red showing a status code's text for 3 seconds.
// A click on it asks for the Log, where the full reason stays.

#include <QBasicTimer>
#include <QFont>
#include <QString>
#include <QWidget>

class CStatusError : public QWidget
{
    Q_OBJECT

public:
    static constexpr int DISPLAY_MS = 3000;

    explicit CStatusError(QWidget* pParent = nullptr);
    ~CStatusError() override;

    // Shows the status code's text (the previous text when it has none) for 3 s.
    void ShowStatusCode(unsigned nStatus);
    // Ends the display at once (the text is kept), as after the 3 s.
    void Clear();

    const QString& Text() const { return m_strText; }
    bool IsShowing() const { return m_bShowing; }

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void timerEvent(QTimerEvent* pEvent) override;

private:
    QFont m_font;
    QString m_strText;
    bool m_bShowing = false;
    QBasicTimer m_timer;
};
