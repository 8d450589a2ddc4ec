// SPDX-License-Identifier: MIT

// What a device may send that a balance would not: every byte value, NULs, a very long line, a
// stream without a pause. Everything arrives in the response text exactly and is counted.

#include "support/testsupport.h"

#include <QTest>

using namespace rz;

namespace {

QByteArray everyByteValue()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    return all;
}

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT
private slots:
    void keptExactly_data();
    void keptExactly();
};

void TestBadInput::keptExactly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("timeoutMs");
    QTest::newRow("every byte value") << everyByteValue() << true << 5000;
    QTest::newRow("NULs") << QByteArray(1000, '\0') + "\r\n" + QByteArray(10, '\0') << true << 5000;
    // Letters only, so the forwarding filter runs over all of it without typing.
    QTest::newRow("1 MB line without a line end")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef").repeated(32 * 1024) << true << 60000;
    QTest::newRow("10 MB without a pause")
        << everyByteValue().repeated(40 * 1024) << false << 300000;
}

void TestBadInput::keptExactly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, forward);
    QFETCH(int, timeoutMs);
    auto balance = test::makeBalance();
    test::Rig rig(balance->slavePath());
    rig.openPort();
    rig.receiveHandler.Clear_Received();
    rig.options.forward.setChecked(forward);

    balance->send(bytes);
    QVERIFY(test::waitUntil([&] { return rig.log.receivedCount() >= bytes.size(); }, timeoutMs));
    QCOMPARE(rig.log.receivedCount(), bytes.size());
    QCOMPARE(rig.log.response().size(), bytes.size());
    QVERIFY(rig.log.response().bytes() == bytes); // not QCOMPARE: it would print megabytes
    QCOMPARE(rig.captions.frameInputCaption(),
             QStringLiteral("Response: %1, ExitTimer: 0, False").arg(bytes.size()));
    QVERIFY(rig.boxes.shown.isEmpty());
    QVERIFY(rig.port.portOpen());
}

QTEST_GUILESS_MAIN(TestBadInput)
#include "test_badinput.moc"
