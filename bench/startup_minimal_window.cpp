// The start-up floor: a minimal Qt program that shows one empty main window and quits once
// it has painted.

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

namespace {

class CProbeWindow : public QMainWindow
{
protected:
    bool event(QEvent* pEvent) override
    {
        const bool bResult = QMainWindow::event(pEvent);
        if (pEvent->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return bResult;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CProbeWindow window;
    window.resize(800, 600);
    window.show();
    return app.exec();
}
