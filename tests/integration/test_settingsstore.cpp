// SPDX-License-Identifier: MIT

// The user's settings store on its real file: $XDG_CONFIG_HOME/Rerezer/Rerezer.conf, here in a
// temporary directory.

#include "settings/settingsstore.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace rz;

namespace {

// The file the store is expected to use under a given config home; the store's reported location
// must equal it.
QString configFile(const QString &configHome)
{
    return configHome + QStringLiteral("/Rerezer/Rerezer.conf");
}

} // namespace

// Runs with the config folder that main hands in. init removes the file before every test, so each
// test starts with no settings file.
class TestSettingsStore : public QObject
{
    Q_OBJECT
public:
    explicit TestSettingsStore(QString configHome) : m_configHome(std::move(configHome)) {}

private slots:
    void init();
    void missingFileGivesDefaults();
    void handWrittenFile_data();
    void handWrittenFile();
    void writtenValuesReadBack();

private:
    // Writes the file as a user would; each with its own time, so the store reads it anew.
    void writeFile(const QByteArray &contents);

    QString m_configHome;
    // Counts the files written so far. writeFile sets each file's modification time that many
    // seconds ahead of now, e.g. +1 s for the first and +2 s for the second, so no two writes
    // share a time.
    int m_written = 0;
};

void TestSettingsStore::init()
{
    QFile::remove(configFile(m_configHome));
}

void TestSettingsStore::writeFile(const QByteArray &contents)
{
    // The Rerezer folder may not exist yet on the first write in a fresh config home.
    QDir().mkpath(m_configHome + QStringLiteral("/Rerezer"));
    QFile file(configFile(m_configHome));
    // Truncate so a shorter file keeps nothing of an earlier, longer one.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
    file.close();
    // Reopened because setFileTime works only on an open file.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(++m_written),
                             QFileDevice::FileModificationTime));
}

void TestSettingsStore::missingFileGivesDefaults()
{
    QtSettingsStore store;
    QCOMPARE(store.location(), configFile(m_configHome));
    QCOMPARE(
        store.read(kSectionProperties, QStringLiteral("Settings"), QStringLiteral("9600,E,7,1")),
        QStringLiteral("9600,E,7,1"));
    QCOMPARE(store.read(kSectionProperties, QStringLiteral("CommPort"), QStringLiteral("1")),
             QStringLiteral("1"));
    QCOMPARE(store.read(kSectionProperties, QStringLiteral("FileToProgram"), QString()), QString());
    // Reads fell back to their defaults and left no file behind.
    QVERIFY(!QFile::exists(configFile(m_configHome))); // reading creates nothing
}

void TestSettingsStore::handWrittenFile_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("read");
    const QByteArray head = "[Properties]\n";
    QTest::newRow("settings, commas unquoted") << head + "Settings=9600,E,7,1\n"
                                               << "Settings"
                                               << "9600,E,7,1";
    QTest::newRow("settings, quoted") << head + "Settings=\"19200,N,8,2\"\n"
                                      << "Settings"
                                      << "19200,N,8,2";
    // The blanks after the commas are gone in what is read: "9600, O, 8, 1" comes back as
    // "9600,O,8,1".
    QTest::newRow("settings, blanks after commas") << head + "Settings=9600, O, 8, 1\n"
                                                   << "Settings"
                                                   << "9600,O,8,1";
    QTest::newRow("number") << head + "CommPort=3\n"
                            << "CommPort"
                            << "3";
    QTest::newRow("boolean") << head + "Forward=False\n"
                             << "Forward"
                             << "False";
    QTest::newRow("Windows line ends")
        << QByteArray("[Properties]\r\nHandshaking=2\r\n") << "Handshaking"
        << "2";
    // The part before the slash names the section; handWrittenFile splits it off.
    QTest::newRow("device path") << QByteArray("[Ports]\nCom4=/dev/ttyUSB0\n") << "Ports/Com4"
                                 << "/dev/ttyUSB0";
    // Garbage reads as what it is (the reader's conversion then leaves the property alone), or
    // as absent; never as something else.
    QTest::newRow("garbage text") << head + "CommPort=abc\n"
                                  << "CommPort"
                                  << "abc";
    QTest::newRow("empty value") << head + "Forward=\n"
                                 << "Forward"
                                 << "";
    // The length is given so the embedded zero bytes stay in the array. Such a file must not yield
    // a CommPort value.
    QTest::newRow("binary junk") << QByteArray("\x01\x02\xff\xfe=\x00\x00\n[\n=\n", 13)
                                 << "CommPort"
                                 << "(absent)";
    // A variant the store cannot turn into text is treated as absent.
    QTest::newRow("unknown variant") << head + "F12forPrint=@Variant(\\0\\0\\0\\x7f)\n"
                                     << "F12forPrint"
                                     << "(absent)";
}

void TestSettingsStore::handWrittenFile()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, key);
    QFETCH(QString, read);
    writeFile(contents);
    // "Ports/Com4" gives section "Ports" and name "Com4". A key without a slash goes to the
    // Properties section and keeps its whole text as the name.
    const QString section =
        key.contains(QLatin1Char('/')) ? key.section(QLatin1Char('/'), 0, 0) : kSectionProperties;
    const QString name = key.section(QLatin1Char('/'), -1);
    QtSettingsStore store;
    // "(absent)" as the default marks a key that was not found.
    const QString got = store.read(section, name, QStringLiteral("(absent)"));
    // An absent key may read either as the default or as an empty string.
    if (read == QLatin1String("(absent)"))
        QVERIFY2(got == read || got.isEmpty(), qPrintable(got));
    else
        QCOMPARE(got, read);
}

void TestSettingsStore::writtenValuesReadBack()
{
    {
        // Scoped so the writing store is destroyed before the file is opened and read.
        QtSettingsStore store;
        store.write(kSectionProperties, QStringLiteral("Settings"), QStringLiteral("9600,e,7,1"));
        store.write(kSectionProperties, QStringLiteral("CommPort"), QStringLiteral("2"));
        store.write(kSectionProperties, QStringLiteral("FileToProgram"),
                    QStringLiteral("/home/user/fw/A1B2C3D4.HEX"));
    }
    QFile file(configFile(m_configHome));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // On failure the file's text is printed.
    QVERIFY2(text.contains("[Properties]"), text.constData());

    // A second store reads the file anew and gets each written value back unchanged, including the
    // lowercase parity letter.
    QtSettingsStore again;
    QCOMPARE(again.read(kSectionProperties, QStringLiteral("Settings"), QString()),
             QStringLiteral("9600,e,7,1"));
    QCOMPARE(again.read(kSectionProperties, QStringLiteral("CommPort"), QString()),
             QStringLiteral("2"));
    QCOMPARE(again.read(kSectionProperties, QStringLiteral("FileToProgram"), QString()),
             QStringLiteral("/home/user/fw/A1B2C3D4.HEX"));
}

int main(int argc, char *argv[])
{
    // Builds the test object around the fresh config folder and runs it under a QCoreApplication.
    return test::execInFreshConfigHome<QCoreApplication>(
        argc, argv, [](const QString &folder) { return TestSettingsStore(folder); });
}

#include "test_settingsstore.moc"
