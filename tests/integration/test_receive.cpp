#include "support/testsupport.h"

#include <QTest>

using namespace rz;

class TestReceive : public QObject
{
    Q_OBJECT
private slots:
    void pieceIsShownAndCounted();
};

void TestReceive::pieceIsShownAndCounted()
{
    auto balance = test::makeBalance();
    test::Rig rig(balance->slavePath());
    rig.openPort();
    rig.terminal.Clear_Received();
    balance->send("  -12.345 g\r\n");
    QVERIFY(test::waitUntil([&] { return rig.g.received_count == 13; }));
    QCOMPARE(rig.g.response.bytes(), QByteArray("  -12.345 g\r\n"));
    QCOMPARE(rig.terminal.frameInputCaption(), QStringLiteral("Response: 13, ExitTimer: 0, False"));
}

QTEST_GUILESS_MAIN(TestReceive)
#include "test_receive.moc"
