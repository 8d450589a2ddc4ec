// SPDX-License-Identifier: MIT

// The one deadline of the line's waits, on a virtual clock.

#include "core/deadline.h"
#include "support/virtualclock.h"

#include <QTest>

using namespace rz;
using Ms = Deadline::Ms;

class TestDeadline : public QObject
{
    Q_OBJECT
private slots:
    void expiry_data();
    void expiry();
    void expireNow();
};

void TestDeadline::expiry_data()
{
    QTest::addColumn<bool>("never");
    QTest::addColumn<int>("durationMs");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<bool>("expired");
    // remaining() is asked with a cap of 100 ms, so no expected value is above 100.
    QTest::addColumn<int>("remainingMs"); // capped at 100

    // clang-format off
    QTest::newRow("none: over at the first look")   << false << 0   << 0   << true  << 0;
    // -5 ms behaves like 0: the deadline is expired at once.
    QTest::newRow("a negative time counts as none") << false << -5  << 0   << true  << 0;
    QTest::newRow("before it")                      << false << 50  << 20  << false << 30;
    QTest::newRow("a long one, capped")             << false << 500 << 0   << false << 100;
    // At the exact moment the deadline counts as expired, with nothing left.
    QTest::newRow("exactly at it")                  << false << 50  << 50  << true  << 0;
    QTest::newRow("past it")                        << false << 50  << 80  << true  << 0;
    // Even 100000 ms later a deadline without a limit has not expired, and remaining() gives the
    // full cap.
    QTest::newRow("no limit")                       << true  << 0   << 100000 << false << 100;
    // clang-format on
}

void TestDeadline::expiry()
{
    QFETCH(bool, never);
    QFETCH(int, durationMs);
    QFETCH(int, elapsedMs);
    QFETCH(bool, expired);
    QFETCH(int, remainingMs);
    VirtualClock clock;
    // Starting at 1000 makes a deadline measured from the clock's start disagree with one measured
    // from its creation.
    clock.sleepUntil(1000); // not at the clock's start
    const Deadline deadline =
        never ? Deadline::never(clock) : Deadline::after(clock, Ms(durationMs));
    // elapsedMs is added to the current time, so it is counted from the deadline's creation.
    clock.sleepUntil(clock.elapsedMs() + elapsedMs);
    QCOMPARE(deadline.expired(), expired);
    QCOMPARE(deadline.remaining(Ms(100)).count(), remainingMs);
}

// A wait that got what it waited for ends there, a wait with no limit too.
void TestDeadline::expireNow()
{
    VirtualClock clock;
    // The loop variable is a copy, so each deadline is changed on its own.
    for (Deadline deadline : {Deadline::after(clock, Ms(500)), Deadline::never(clock)}) {
        deadline.expireNow();
        QVERIFY(deadline.expired());
        QCOMPARE(deadline.remaining(Ms(100)).count(), 0);
        // expireNow() moves the deadline to the current time, here still 0 because the clock never
        // moved.
        QCOMPARE(deadline.atMs(), clock.elapsedMs());
    }
}

QTEST_GUILESS_MAIN(TestDeadline)
#include "test_deadline.moc"
