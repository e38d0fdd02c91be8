// The settings file's place, and the move of a file an earlier version left at the old place.

#include "platform/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Runs the settings code on a temporary configuration folder and checks where the file lies and
// what becomes of one at the old place. initTestCase() points XDG_CONFIG_HOME at that folder once
// and works out both paths; init() empties the folder before each test and row. Write() and Read()
// go straight to the files, past QSettings, so a row can lay out its files before
// MigrateAppSettings() runs and compare them byte for byte afterwards.
class TestAppSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void settingsLiveUnderPalomir();
    void migration_data();
    void migration();

private:
    static void Write(const QString& strPath, const QByteArray& content);
    static QByteArray Read(const QString& strPath);

    QTemporaryDir m_config;
    QString m_strOld;
    QString m_strNew;
};

void TestAppSettings::initTestCase()
{
    // Before the first use of QSettings, which keeps the folder it found.
    QVERIFY(m_config.isValid());
    // On Linux QSettings looks for the user's files under this folder, so the tests neither read
    // nor change the real settings.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    m_strOld = m_config.path() + QStringLiteral("/Local AppWizard-Generated Applications/Morvel.conf");
    m_strNew = m_config.path() + QStringLiteral("/palomir/palomir.conf");
}

void TestAppSettings::init()
{
    for (const QString& strFolder : QDir(m_config.path()).entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString strPath = m_config.path() + QLatin1Char('/') + strFolder;
        // Entries can be plain files as well as folders: the row that blocks the new folder leaves
        // a file of that name behind.
        if (QFileInfo(strPath).isDir())
            QVERIFY(QDir(strPath).removeRecursively());
        else
            QVERIFY(QFile::remove(strPath));
    }
}

void TestAppSettings::Write(const QString& strPath, const QByteArray& content)
{
    // Makes the parent folders first, as both settings paths lie in folders that init() has
    // removed.
    QVERIFY(QDir().mkpath(QFileInfo(strPath).absolutePath()));
    QFile file(strPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

QByteArray TestAppSettings::Read(const QString& strPath)
{
    QFile file(strPath);
    // A missing file and an empty one both give an empty array, so callers that care whether the
    // file is there check that separately.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestAppSettings::settingsLiveUnderPalomir()
{
    // Where QSettings itself puts them, and where the migration moves to.
    QCOMPARE(OpenAppSettings().fileName(), m_strNew);
    QCOMPARE(SettingsFilePath(SETTINGS_ORGANISATION, SETTINGS_APPLICATION), m_strNew);
    QCOMPARE(SettingsFilePath(SETTINGS_OLD_ORGANISATION, SETTINGS_OLD_APPLICATION), m_strOld);
}

void TestAppSettings::migration_data()
{
    QTest::addColumn<QByteArray>("oldContent");  // empty: no file there
    QTest::addColumn<QByteArray>("newContent");
    QTest::addColumn<bool>("bOtherFileBeside");  // another file in the old folder
    QTest::addColumn<bool>("bBlockNewFolder");   // a plain file where the new folder goes
    QTest::addColumn<int>("nResult");
    QTest::addColumn<QString>("strRecentFile");  // what the program then reads

    // The INI format writes the blanks of a group name as %20. The program asks for the same group
    // as "Recent File List".
    const QByteArray old = "[Recent%20File%20List]\nFile1=/home/me/old.bin\n";
    const QByteArray newer = "[Recent%20File%20List]\nFile1=/home/me/newer.bin\n";
    QTest::newRow("nothing to move") << QByteArray() << QByteArray() << false << false
                                     << int(ESettingsMigration::Nothing) << QString();
    QTest::newRow("old file moves") << old << QByteArray() << false << false << int(ESettingsMigration::Moved)
                                    << QStringLiteral("/home/me/old.bin");
    QTest::newRow("old folder with other files stays") << old << QByteArray() << true << false
                                                       << int(ESettingsMigration::Moved) << QStringLiteral("/home/me/old.bin");
    // With files in both places the new one is used, and the old one is neither merged nor
    // removed.
    QTest::newRow("a newer file wins") << old << newer << false << false << int(ESettingsMigration::Kept)
                                       << QStringLiteral("/home/me/newer.bin");
    QTest::newRow("new place cannot be made") << old << QByteArray() << false << true
                                              << int(ESettingsMigration::Failed) << QString();
}

void TestAppSettings::migration()
{
    QFETCH(QByteArray, oldContent);
    QFETCH(QByteArray, newContent);
    QFETCH(bool, bOtherFileBeside);
    QFETCH(bool, bBlockNewFolder);
    QFETCH(int, nResult);
    QFETCH(QString, strRecentFile);

    if (!oldContent.isEmpty())
        Write(m_strOld, oldContent);
    const QString strBeside = QFileInfo(m_strOld).absolutePath() + QStringLiteral("/Other.conf");
    if (bOtherFileBeside)
        Write(strBeside, "x");
    if (!newContent.isEmpty())
        Write(m_strNew, newContent);
    // The file takes the very name the new folder needs, so the folder cannot be made.
    if (bBlockNewFolder)
        Write(QFileInfo(m_strNew).absolutePath(), "not a folder");

    QCOMPARE(int(MigrateAppSettings()), nResult);
    switch (ESettingsMigration(nResult)) {
    case ESettingsMigration::Nothing:
        QVERIFY(!QFileInfo::exists(m_strNew));
        break;
    case ESettingsMigration::Moved:
        QCOMPARE(Read(m_strNew), oldContent);
        QVERIFY(!QFileInfo::exists(m_strOld));
        // The emptied folder goes; one that holds something else stays with it.
        QCOMPARE(QFileInfo::exists(QFileInfo(m_strOld).absolutePath()), bOtherFileBeside);
        QCOMPARE(QFileInfo::exists(strBeside), bOtherFileBeside);
        // Read once: the next start finds nothing to move.
        QCOMPARE(MigrateAppSettings(), ESettingsMigration::Nothing);
        break;
    case ESettingsMigration::Kept:
    case ESettingsMigration::Failed:
        // Nothing is lost: both files as they were.
        QCOMPARE(Read(m_strOld), oldContent);
        // In the row that fails there was no new file, so only the old one is compared.
        if (!newContent.isEmpty())
            QCOMPARE(Read(m_strNew), newContent);
        break;
    }
    // Reads as the program does after the migration, so a file that was moved but could not be
    // parsed would show here. Skipped when a plain file stands where the new folder belongs.
    if (!bBlockNewFolder)
        QCOMPARE(OpenAppSettings().value(QStringLiteral("Recent File List/File1")).toString(), strRecentFile);
}

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_AppSettings.moc"
