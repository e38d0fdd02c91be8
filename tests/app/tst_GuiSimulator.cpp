// The GUI binary on the simulator, started from outside as a technician would: settings that
// cannot be used are told on stderr and the window comes up all the same.

#include "tests/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString FirstBulkOut(const QString& strTrace)
{
    for (const QByteArray& line : ReadFile(strTrace).split('\n')) {
        if (line.startsWith("out "))
            return QString::fromLatin1(line);
    }
    return {};
}

} // namespace

class TestGuiSimulator : public QObject
{
    Q_OBJECT

private slots:
    void startsDespiteUnusableSettings_data();
    void startsDespiteUnusableSettings();
};

void TestGuiSimulator::startsDespiteUnusableSettings_data()
{
    QTest::addColumn<int>("romSize");       // rom.bin in the simulator's folder; 0: built-in memory
    QTest::addColumn<QString>("faults");    // PALOMIR_SIM_FAULTS
    QTest::addColumn<QString>("message");   // on stderr; "{rom}" stands for rom.bin's path
    QTest::addColumn<QString>("firstOut");  // the first bulk OUT line of the trace

    QTest::newRow("rom.bin of 1 MiB") << 0x100000 << "" << "palomir: {rom} has 1048576 bytes, but the ROM window holds 131072"
                                      << "out 24 24 00000000";
    QTest::newRow("malformed faults arm nothing")
        << 0 << "fail@1,bad@2" << "palomir: PALOMIR_SIM_FAULTS: unknown fault \"bad\" (fail, timeout, short-read or unplug); no faults armed"
        << "out 24 24 00000000";
    QTest::newRow("faults from the environment") << 0 << "fail@1" << "" << "out 24 0 e0001000";
}

void TestGuiSimulator::startsDespiteUnusableSettings()
{
    QFETCH(int, romSize);
    QFETCH(QString, faults);
    QFETCH(QString, message);
    QFETCH(QString, firstOut);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString strState = dir.filePath(QStringLiteral("state"));
    const QString strRom = QDir(strState).filePath(QStringLiteral("rom.bin"));
    const QString strTrace = dir.filePath(QStringLiteral("trace.txt"));
    const QByteArray rom(romSize, char(0x11));
    if (romSize > 0) {
        QVERIFY(QDir().mkpath(strState));
        QFile file(strRom);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(rom), rom.size());
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PALOMIR_SIMULATOR"), romSize > 0 ? strState : QStringLiteral("1"));
    env.insert(QStringLiteral("PALOMIR_SIM_FAULTS"), faults);
    env.insert(QStringLiteral("PALOMIR_TRACE"), strTrace);
    env.insert(QStringLiteral("PALOMIR_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(PALOMIR_GUI), {});
    QVERIFY(process.waitForFinished(60000));
    const QString strErr = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    if (!message.isEmpty()) {
        const QString strMessage = QString(message).replace(QLatin1String("{rom}"), QDir::toNativeSeparators(strRom));
        QVERIFY2(strErr.contains(strMessage), qPrintable(strErr));
    }
    QVERIFY2(FirstBulkOut(strTrace).startsWith(firstOut), qPrintable(FirstBulkOut(strTrace)));
    if (romSize > 0) {
        // The refused file is left as it was; the others are saved on exit.
        QCOMPARE(ReadFile(strRom), rom);
        QCOMPARE(ReadFile(QDir(strState).filePath(QStringLiteral("ram-internal.bin"))).size(), 0x8000);
    }
}

QTEST_GUILESS_MAIN(TestGuiSimulator)
#include "tst_GuiSimulator.moc"
