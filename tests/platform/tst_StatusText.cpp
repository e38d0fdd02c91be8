/*
 * Checks the wording behind status codes and string table ids. StatusText must give a text for
 * each code from 150 to 159 and a null string for other numbers, including ids that belong to the
 * string table. Both lookups must pass through Qt's translation at the moment of the call, falling
 * back to the source text.
 */
#include "platform/StatusCodes.h"
#include "platform/Strings.h"
#include "res/StringTable.h"
#include "tests/platform/MarkingTranslator.h"

#include <QCoreApplication>
#include <QTest>

class TestStatusText : public QObject
{
    Q_OBJECT

private slots:
    void everyCodeHasItsText_data();
    void everyCodeHasItsText();
    void otherNumbersHaveNone_data();
    void otherNumbersHaveNone();
    void textsGoThroughTranslation();
};

void TestStatusText::everyCodeHasItsText_data()
{
    QTest::addColumn<unsigned>("nStatus");
    QTest::addColumn<QString>("strText");

    // The leading blank is the margin in the error pane: every text has it.
    QTest::newRow("150") << 150u << " Usb error";
    QTest::newRow("151") << 151u << " File error";
    QTest::newRow("152") << 152u << " Invalid start address";
    QTest::newRow("153") << 153u << " Invalid end address";
    QTest::newRow("154") << 154u << " Invalid length";
    QTest::newRow("155") << 155u << " Firmware file too long";
    QTest::newRow("156") << 156u << " Binary file too long";
    QTest::newRow("157") << 157u << " Invalid address";
    QTest::newRow("158") << 158u << " Invalid data";
    QTest::newRow("159") << 159u << " Verify failed";
}

void TestStatusText::everyCodeHasItsText()
{
    QFETCH(unsigned, nStatus);
    QFETCH(QString, strText);
    // The cast lets a table of plain numbers reach the lookup, including, in the next test,
    // numbers that are no status code.
    QCOMPARE(StatusText(EStatusCode(nStatus)), strText);
}

void TestStatusText::otherNumbersHaveNone_data()
{
    QTest::addColumn<unsigned>("nNumber");

    // OK has no text; neither have the string table's other ids, which once shared the lookup.
    QTest::newRow("OK") << 0u;
    // 149 and 160 are the direct neighbours of the valid range, where an off-by-one in the lookup
    // would show.
    QTest::newRow("below the codes") << 149u;
    QTest::newRow("above the codes") << 160u;
    QTest::newRow("the application's title") << unsigned(IDS_APP_TITLE);
    QTest::newRow("a firmware question") << unsigned(IDS_FIRMWARE_REPLACE);
    QTest::newRow("far off") << 4711u;
}

void TestStatusText::otherNumbersHaveNone()
{
    QFETCH(unsigned, nNumber);
    // isNull() is stricter than isEmpty(): an empty but non-null string would fail here.
    QVERIFY(StatusText(EStatusCode(nNumber)).isNull());
}

void TestStatusText::textsGoThroughTranslation()
{
    // The translator gets two contexts because status texts and string table entries are looked up
    // under different ones.
    CMarkingTranslator translator{"StatusText", "StringTable"};
    QVERIFY(QCoreApplication::installTranslator(&translator));
    const QString strStatus = StatusText(STATUS_INVALID_DATA);
    const QString strTable = LoadString(IDS_OPEN_FILE);
    // Both texts were fetched while the translator was installed. It has to go before the last two
    // comparisons, which expect the plain source texts.
    QCoreApplication::removeTranslator(&translator);

    // The leading blank sits inside the brackets, so it is part of the source text that a
    // translation has to match.
    QCOMPARE(strStatus, QStringLiteral("[ Invalid data]"));
    QCOMPARE(strTable, QStringLiteral("[Open file]"));
    // Without a translation the source texts stand as they are.
    QCOMPARE(StatusText(STATUS_INVALID_DATA), QStringLiteral(" Invalid data"));
    QCOMPARE(LoadString(IDS_OPEN_FILE), QStringLiteral("Open file"));
}

QTEST_GUILESS_MAIN(TestStatusText)
#include "tst_StatusText.moc"
