// The outside form of the simulator's faults: what is armed, and what is refused and why.

#include "sim/SimFaultList.h"

#include <QTest>

#include <vector>

// Column types must be known to Qt's meta-type system, or addColumn and QFETCH do not compile for
// the vector; the macro has to stand at global scope before that use.
Q_DECLARE_METATYPE(std::vector<SSimFaultAt>)

class TestSimFaultList : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

// Refused rows expect an empty list, so a refusal hands back nothing, even when earlier entries
// were good.
void TestSimFaultList::parse_data()
{
    using F = std::vector<SSimFaultAt>;
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<F>("faults");
    QTest::addColumn<QString>("why");  // a piece of the message when refused

    QTest::newRow("empty") << "" << true << F{} << "";
    QTest::newRow("blanks") << "  " << true << F{} << "";
    QTest::newRow("fail") << "fail@1" << true << F{{ESimFault::Fail, 1}} << "";
    QTest::newRow("every kind") << "fail@1,timeout@2,short-read@3,unplug@4" << true
                                << F{{ESimFault::Fail, 1}, {ESimFault::Timeout, 2}, {ESimFault::ShortRead, 3},
                                     {ESimFault::Unplug, 4}}
                                << "";
    // The vectors are compared element by element, so a parser that sorted by transfer would put 2
    // before 9 and fail here.
    QTest::newRow("kept in the given order") << "unplug@9,fail@2" << true
                                             << F{{ESimFault::Unplug, 9}, {ESimFault::Fail, 2}} << "";
    QTest::newRow("any case") << "Short-Read@4,TIMEOUT@5" << true
                              << F{{ESimFault::ShortRead, 4}, {ESimFault::Timeout, 5}} << "";
    QTest::newRow("blanks around entries") << " fail@3 , timeout@7 " << true
                                           << F{{ESimFault::Fail, 3}, {ESimFault::Timeout, 7}} << "";
    QTest::newRow("leading zeros") << "fail@007" << true << F{{ESimFault::Fail, 7}} << "";
    // 4294967295 is 2^32 - 1, the top of a 32-bit count. One more is refused further down, so a
    // value that wraps round to 0 does not slip through.
    QTest::newRow("largest N") << "fail@4294967295" << true << F{{ESimFault::Fail, 4294967295u}} << "";

    QTest::newRow("unknown kind") << "fial@3" << false << F{} << "unknown fault \"fial\"";
    // U+017F, the long s, folds to a plain s under Unicode case rules. Upper case is accepted
    // above, yet this letter must not match "short-read".
    QTest::newRow("look-alike letter") << QString::fromUtf8("\u017Fhort-read@4") << false << F{} << "unknown fault";
    // ESimFault has OverlongRead, but the text form refuses its name.
    QTest::newRow("overlong read is not offered") << "overlong-read@3" << false << F{} << "unknown fault";
    QTest::newRow("no @") << "fail" << false << F{} << "\"fail\" is not KIND@N";
    QTest::newRow("no kind") << "@3" << false << F{} << "unknown fault \"\"";
    QTest::newRow("no N") << "fail@" << false << F{} << "N must be";
    QTest::newRow("N zero") << "fail@0" << false << F{} << "N must be";
    QTest::newRow("N too large") << "fail@4294967296" << false << F{} << "N must be";
    QTest::newRow("N negative") << "fail@-1" << false << F{} << "N must be";
    QTest::newRow("N with a sign") << "fail@+1" << false << F{} << "N must be";
    QTest::newRow("N in hex") << "fail@0x10" << false << F{} << "N must be";
    // Blanks are dropped at the ends of an entry, not within it: " fail@3 " passes, "fail@ 3" does
    // not.
    QTest::newRow("N with a blank inside") << "fail@ 3" << false << F{} << "N must be";
    QTest::newRow("blank before @") << "fail @3" << false << F{} << "unknown fault \"fail \"";
    // The expected message fits a split at the first @, which leaves "3@4" as N; a split at the
    // last one would complain about the kind "fail@3".
    QTest::newRow("two @") << "fail@3@4" << false << F{} << "N must be";
    QTest::newRow("trailing comma") << "fail@3," << false << F{} << "empty entry";
    QTest::newRow("empty entry inside") << "fail@3,,timeout@4" << false << F{} << "empty entry";
    QTest::newRow("semicolon") << "fail@3;timeout@4" << false << F{} << "N must be";
    QTest::newRow("two at one transfer") << "fail@3,timeout@3" << false << F{} << "two faults at transfer 3";
    QTest::newRow("good then bad") << "fail@3,bad@4" << false << F{} << "unknown fault \"bad\"";
}

void TestSimFaultList::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(std::vector<SSimFaultAt>, faults);
    QFETCH(QString, why);
    // Left over from an earlier parse: must not survive a refusal.
    std::vector<SSimFaultAt> parsed{{ESimFault::Fail, 99}};
    // Success must clear this text and a refusal must replace it.
    QString strError = QStringLiteral("stale");
    QCOMPARE(ParseSimFaults(text, parsed, strError), ok);
    QVERIFY(parsed == faults);
    if (ok)
        QVERIFY(strError.isEmpty());
    else
        QVERIFY2(strError.contains(why), qPrintable(strError));
}

QTEST_APPLESS_MAIN(TestSimFaultList)
#include "tst_SimFaultList.moc"
