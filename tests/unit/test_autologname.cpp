// SPDX-License-Identifier: MIT

// Names of the automatic log files.

#include "logfiles/autologname.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace rz;

class TestAutologName : public QObject
{
    Q_OBJECT
private slots:
    void name_data();
    void name();
    void takenNameGetsANumber();
};

void TestAutologName::name_data()
{
    // clang-format off
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("expected");

    // Day.month.year and hour:minute:second: dots and colons become "-".
    QTest::newRow("de_DE") << "de_DE" << "LOG_" << "LOG_11-12-24 19-51-07.txt";
    // A short date with "/" would name a folder that does not exist.
    QTest::newRow("en_US: slashes") << "en_US" << "LOG_" << "LOG_12-11-24 7-51-07 PM.txt";
    QTest::newRow("en_GB: four-digit year") << "en_GB" << "LOG_" << "LOG_11-12-2024 19-51-07.txt";
    // The time zone's bracket of some locales goes with the zone.
    QTest::newRow("fa_IR: no empty brackets")
        << "fa_IR" << "LOG_" << QStringLiteral("LOG_۲۰۲۴-۱۲-۱۱ ۱۹-۵۱-۰۷.txt");
    // The locale's own afternoon before a 12-hour hour, on every Qt's locale data.
    QTest::newRow("zh_TW: no empty square brackets, day period")
        << "zh_TW" << "LOG_" << QStringLiteral("LOG_2024-12-11 下午7-51-07.txt");
    // The prefix is a path as given: its separators and dots stay.
    QTest::newRow("prefix with a folder")
        << "de_DE" << "C:\\DATA\\RUN.1_" << "C:\\DATA\\RUN.1_11-12-24 19-51-07.txt";
    QTest::newRow("no prefix") << "de_DE" << "" << "11-12-24 19-51-07.txt";
    // clang-format on
}

void TestAutologName::name()
{
    QFETCH(QString, locale);
    QFETCH(QString, prefix);
    QFETCH(QString, expected);
    const QDateTime when(QDate(2024, 12, 11), QTime(19, 51, 7));
    QCOMPARE(autologFileName(prefix, when, QLocale(locale)), expected);
}

void TestAutologName::takenNameGetsANumber()
{
    // Two logs in one second, or the clock set back an hour: the earlier log stays.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("LOG_11-12-24 19-51-07.txt"));
    QCOMPARE(unusedFileName(name), name);
    for (const QString &taken :
         {name, dir.filePath(QStringLiteral("LOG_11-12-24 19-51-07 (2).txt"))}) {
        QFile file(taken);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(unusedFileName(name), dir.filePath(QStringLiteral("LOG_11-12-24 19-51-07 (3).txt")));
}

QTEST_APPLESS_MAIN(TestAutologName)
#include "test_autologname.moc"
