// SPDX-License-Identifier: MIT

// The system clock's local time, read with a remembered offset from UTC, against Qt's own reading
// of the local time, in zones east and west of UTC and with odd offsets.

#include "serial/systemclock.h"

#include <QTest>
#include <cstdlib>
#include <ctime>

using namespace rz;

class TestSystemClock : public QObject
{
    Q_OBJECT
private slots:
    void localTimeIsTheSystemsLocalTime_data();
    void localTimeIsTheSystemsLocalTime();
    void cleanupTestCase();

private:
    QByteArray m_savedZone = qgetenv("TZ");
};

void TestSystemClock::localTimeIsTheSystemsLocalTime_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC") << QByteArray("UTC0");
    QTest::newRow("east, half hour") << QByteArray("IST-5:30");
    QTest::newRow("west, half hour") << QByteArray("NST3:30");
    QTest::newRow("east, quarter hour") << QByteArray("NPT-5:45");
    QTest::newRow("daylight saving rules") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3");
}

void TestSystemClock::localTimeIsTheSystemsLocalTime()
{
    QFETCH(QByteArray, zone);
    qputenv("TZ", zone);
    ::tzset();
    const SystemClock clock;
    for (int i = 0; i < 3; ++i) {
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime read = clock.currentDateTime();
        const QDateTime after = QDateTime::currentDateTime();
        // The same instant, and the same wall-clock date and time as Qt's local time.
        QVERIFY(before.toMSecsSinceEpoch() <= read.toMSecsSinceEpoch());
        QVERIFY(read.toMSecsSinceEpoch() <= after.toMSecsSinceEpoch());
        QCOMPARE(read.offsetFromUtc(), after.offsetFromUtc());
        const QDateTime wall(read.date(), read.time());
        QVERIFY(QDateTime(before.date(), before.time()) <= wall);
        QVERIFY(wall <= QDateTime(after.date(), after.time()));
        const float seconds = clock.secondsSinceMidnight();
        const float expected =
            static_cast<float>(QDateTime::currentDateTime().time().msecsSinceStartOfDay()) /
            1000.0f;
        // Apart only by the moment between the two readings (and midnight between them).
        QVERIFY(std::abs(expected - seconds) < 1.0f || std::abs(expected - seconds) > 86399.0f);
    }
}

void TestSystemClock::cleanupTestCase()
{
    if (m_savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", m_savedZone);
    ::tzset();
}

QTEST_GUILESS_MAIN(TestSystemClock)
#include "test_systemclock.moc"
