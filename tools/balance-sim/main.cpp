// SPDX-License-Identifier: MIT

// The simulated balance. On Linux and the like it makes a pseudo-terminal, prints the device
// path to open and serves the balance there; on Windows it serves on the COM port given with
// --port (one end of a null-modem pair: the program opens the other end). It runs until it is
// stopped (or for --exit-after seconds).

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "serialportbalance.h"
#else
#include "sim/ptybalance.h"
#endif

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#ifndef Q_OS_WIN
#include <csignal>
#include <unistd.h>

namespace {
// The read and write ends of the pipe that carries a signal into the event loop. Both stay -1
// until pipe() succeeds in main.
int g_signalPipe[2] = {-1, -1};

// Only a write to a pipe is safe in a signal handler; the event loop does the rest.
void onSignal(int)
{
    // The byte's value does not matter. Only its arrival makes the notifier on g_signalPipe[0]
    // fire. The write's result is ignored because a handler has nothing useful to do if the write
    // fails.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}
} // namespace
#endif

// Parses the options into BalanceModel::Options and opens the device. It exits with 2 on a bad
// option value and with 1 when the device cannot be opened or linked. It prints the device name on
// stdout, then runs the event loop until something calls quit.
int main(int argc, char *argv[])
{
    // The application must exist before the parser runs, since parser.process(app) takes it. It is
    // also the parent of the exit timer and of the signal notifier made later.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("balance-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated laboratory balance on a pseudo-terminal. It prints the "
        "device to open and answers PRT with a weight line (with --interval it "
        "also sends one at an interval).\n"
        "It tells its identity (READE3F0 for the main board, ^CID for the add-on "
        "board) and takes firmware in both C51 downloads: DOWNLOAD or ^DOWNLOAD "
        "switch it to 19200 baud, the size command gets WRITE OK, the bytes that "
        "follow get CHK and their 16-bit sum; ^OFF ends the download. Bytes at "
        "another speed than its own "
        "arrive garbled.\n"
        "With --c161 it has a C161 processor whose bootstrap loader works at "
        "57600,N,8,1: it answers each zero byte with the byte 0xD5 until the "
        "bootstrap code begins (with the first byte that is not zero), takes "
        "--bootcode-length bytes of it and answers S, takes the 4-byte size "
        "(most significant byte first) and answers it in hex digits and H, answers "
        "P after every 64 KiB of the program and CHK and the 16-bit sum after the "
        "last byte. Running its firmware (--c161 firmware), it ignores zero bytes; "
        "DOWNLOAD at its normal line restarts it into the loader (it says RESTART first)."));
    parser.addHelpOption();
    // The options that carry a default (interval, identity, addon-identity, answer-delay,
    // bootcode-length) always yield a value. Their checks below can only fail on text the user
    // typed.
    const QCommandLineOption interval(QStringLiteral("interval"),
                                      QStringLiteral("Also send a weight every this many "
                                                     "milliseconds (default 0: only on PRT)."),
                                      QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption silent(QStringLiteral("silent"),
                                    QStringLiteral("Send nothing unless asked."));
    const QCommandLineOption sendFile(QStringLiteral("send-file"),
                                      QStringLiteral("Send the bytes of a file once, at start."),
                                      QStringLiteral("path"));
    const QCommandLineOption exitAfter(QStringLiteral("exit-after"),
                                       QStringLiteral("End after this many seconds."),
                                       QStringLiteral("s"));
    const QCommandLineOption link(QStringLiteral("link"),
                                  QStringLiteral("Also make a symbolic link to the device here."),
                                  QStringLiteral("path"));
    const QCommandLineOption line(
        QStringLiteral("line"),
        QStringLiteral("The balance's own line settings in normal use, e.g. 9600,N,8,1 (default: "
                       "whatever the program uses). A pseudo-terminal keeps only the speed."),
        QStringLiteral("settings"));
    const QCommandLineOption identity(
        QStringLiteral("identity"),
        QStringLiteral("The main board's identity, told in hex digits to READE3F0 (default N12)."),
        QStringLiteral("abc"), QStringLiteral("N12"));
    const QCommandLineOption addOnIdentity(
        QStringLiteral("addon-identity"),
        QStringLiteral("The add-on board's identity, told to ^CID (default R0X)."),
        QStringLiteral("abc"), QStringLiteral("R0X"));
    const QCommandLineOption answerDelay(QStringLiteral("answer-delay"),
                                         QStringLiteral("Milliseconds before each answer "
                                                        "(default 5)."),
                                         QStringLiteral("ms"), QStringLiteral("5"));
    const QCommandLineOption mute(QStringLiteral("mute"),
                                  QStringLiteral("Fault: answer nothing at all (a balance that is "
                                                 "off, or a wrong cable)."));
    const QCommandLineOption noWriteOk(QStringLiteral("no-write-ok"),
                                       QStringLiteral("Fault: ignore the size command of a "
                                                      "download."));
    const QCommandLineOption wrongChecksum(QStringLiteral("wrong-checksum"),
                                           QStringLiteral("Fault: tell a checksum one off."));
    const QCommandLineOption lowerCaseChecksum(
        QStringLiteral("lower-case-checksum"),
        QStringLiteral("Tell the checksum in lower case (chk 1a2b)."));
    const QCommandLineOption c161(
        QStringLiteral("c161"),
        QStringLiteral("A C161 processor: 'loader' (its bootstrap loader waits from the start) or "
                       "'firmware' (it runs its firmware until DOWNLOAD restarts it)."),
        QStringLiteral("start"));
    const QCommandLineOption bootcodeLength(
        QStringLiteral("bootcode-length"),
        QStringLiteral("Bytes of bootstrap code the C161 loader takes (default 32)."),
        QStringLiteral("bytes"), QStringLiteral("32"));
    const QCommandLineOption loaderMute(QStringLiteral("loader-mute"),
                                        QStringLiteral("Fault: the C161 loader never answers a "
                                                       "zero byte."));
    const QCommandLineOption noBootAck(QStringLiteral("no-boot-ack"),
                                       QStringLiteral("Fault: no S after the bootstrap code."));
    const QCommandLineOption noSizeReply(QStringLiteral("no-size-reply"),
                                         QStringLiteral("Fault: no answer to the C161 size "
                                                        "header."));
    const QCommandLineOption noProgramAck(QStringLiteral("no-program-ack"),
                                          QStringLiteral("Fault: no P after each 64 KiB."));
#ifdef Q_OS_WIN
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("The COM port to serve on, e.g. COM7: one end of a null-modem pair whose "
                       "other end Rerezer opens (required)."),
        QStringLiteral("name"));
    parser.addOption(port);
#endif
    // On Windows, --port is registered separately above. An option left out of this list is
    // rejected as unknown when it is given.
    parser.addOptions({interval, silent, sendFile, exitAfter, link, line, identity, addOnIdentity,
                       answerDelay, mute, noWriteOk, wrongChecksum, lowerCaseChecksum, c161,
                       bootcodeLength, loaderMute, noBootAck, noSizeReply, noProgramAck});
    // process() answers --help itself and exits on an unknown option, so the code after it only
    // sees registered options.
    parser.process(app);

    rz::sim::BalanceModel::Options options;
    bool ok = false;
    // With &ok, "abc" sets ok to false. "-5" parses but fails the range check. Both exit with
    // status 2, the status every option error uses.
    options.weightIntervalMs = parser.value(interval).toInt(&ok);
    if (!ok || options.weightIntervalMs < 0) {
        std::fprintf(stderr, "balance-sim: --interval wants milliseconds, 0 or more\n");
        return 2;
    }
    options.silent = parser.isSet(silent);
    // Left unset, options.line stays empty. On Windows that later becomes a default-constructed
    // PortSettings.
    if (parser.isSet(line)) {
        // parse gives an empty optional for text it cannot read, such as a misspelt parity, and
        // the next line turns that into an error.
        options.line = rz::PortSettings::parse(parser.value(line));
        if (!options.line) {
            std::fprintf(stderr, "balance-sim: --line wants settings such as 9600,N,8,1\n");
            return 2;
        }
    }
    // toLatin1 turns the identity text into the bytes the balance sends. A character outside
    // Latin-1 becomes '?'.
    options.identity = parser.value(identity).toLatin1();
    options.addOnIdentity = parser.value(addOnIdentity).toLatin1();
    options.answerDelayMs = parser.value(answerDelay).toInt(&ok);
    if (!ok || options.answerDelayMs < 0) {
        std::fprintf(stderr, "balance-sim: --answer-delay wants milliseconds, 0 or more\n");
        return 2;
    }
    options.mute = parser.isSet(mute);
    options.noWriteOk = parser.isSet(noWriteOk);
    options.wrongChecksum = parser.isSet(wrongChecksum);
    options.lowerCaseChecksum = parser.isSet(lowerCaseChecksum);
    // Without --c161, options.c161 keeps the default from Options. Only the exact lowercase words
    // loader and firmware are accepted.
    if (parser.isSet(c161)) {
        const QString start = parser.value(c161);
        if (start == QLatin1String("loader")) {
            options.c161 = rz::sim::BalanceModel::C161::Loader;
        } else if (start == QLatin1String("firmware")) {
            options.c161 = rz::sim::BalanceModel::C161::Firmware;
        } else {
            std::fprintf(stderr, "balance-sim: --c161 wants loader or firmware\n");
            return 2;
        }
    }
    // This is checked even without --c161. The default "32" passes, but a bad value given by hand
    // fails the run even when no C161 is simulated.
    options.bootcodeLength = parser.value(bootcodeLength).toInt(&ok);
    if (!ok || options.bootcodeLength < 1) {
        std::fprintf(stderr, "balance-sim: --bootcode-length wants bytes, 1 or more\n");
        return 2;
    }
    options.loaderMute = parser.isSet(loaderMute);
    options.noBootAck = parser.isSet(noBootAck);
    options.noSizeReply = parser.isSet(noSizeReply);
    options.noProgramAck = parser.isSet(noProgramAck);
    if (parser.isSet(sendFile)) {
        QFile file(parser.value(sendFile));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "balance-sim: cannot read %s: %s\n", qPrintable(file.fileName()),
                         qPrintable(file.errorString()));
            return 2;
        }
        // The whole file is read into memory once, before the device opens.
        options.sendOnce = file.readAll();
    }

#ifdef Q_OS_WIN
    // There is no device to create here, so the user must name one end of an existing pair.
    if (!parser.isSet(port)) {
        std::fprintf(stderr, "balance-sim: --port wants the COM port to serve on, e.g. COM7\n");
        return 2;
    }
    // A named COM port gives no device path to link to, so the option is refused rather than
    // ignored.
    if (parser.isSet(link)) {
        std::fprintf(stderr, "balance-sim: --link is for pseudo-terminals only\n");
        return 2;
    }
    // A real port takes the line settings the balance uses; 9600,E,7,1 (the program's default)
    // unless --line says otherwise.
    SerialPortBalance balance(options, options.line.value_or(rz::PortSettings{}));
    QString error;
    if (!balance.open(parser.value(port), &error)) {
        std::fprintf(stderr, "balance-sim: %s\n", qPrintable(error));
        return 1;
    }
    // The port name goes to stdout just as the pseudo-terminal path does on the other branch. A
    // caller can therefore read the first output line the same way on both platforms.
    std::printf("%s\n", qPrintable(parser.value(port)));
    std::fflush(stdout);
#else
    // open() creates the pseudo-terminal. slavePath() is only used after open has succeeded.
    rz::sim::PtyBalance balance(options);
    QString error;
    if (!balance.open(&error)) {
        std::fprintf(stderr, "balance-sim: %s\n", qPrintable(error));
        return 1;
    }
    if (parser.isSet(link)) {
        const QString linkPath = parser.value(link);
        // Any file left at that path, such as a link from an earlier run, is removed first, since
        // QFile::link fails when the name already exists.
        QFile::remove(linkPath);
        if (!QFile::link(balance.slavePath(), linkPath)) {
            std::fprintf(stderr, "balance-sim: cannot make the link %s\n", qPrintable(linkPath));
            return 1;
        }
        // aboutToQuit fires for quit() from --exit-after and from the signal notifier. A process
        // that dies without returning through the event loop leaves the link behind.
        QObject::connect(&app, &QCoreApplication::aboutToQuit,
                         [linkPath] { QFile::remove(linkPath); });
    }
    // The device path is flushed at once, so a script reading stdout through a pipe gets it before
    // the event loop starts.
    std::printf("%s\n", qPrintable(balance.slavePath()));
    std::fflush(stdout);

#endif
    if (parser.isSet(exitAfter)) {
        const double seconds = parser.value(exitAfter).toDouble(&ok);
        if (!ok || seconds < 0) {
            std::fprintf(stderr, "balance-sim: --exit-after wants seconds\n");
            return 2;
        }
        // The cast truncates, so 0.0019 s gives a 1 ms timer.
        QTimer::singleShot(static_cast<int>(seconds * 1000), &app, &QCoreApplication::quit);
    }
#ifndef Q_OS_WIN
    // Ctrl+C and kill end it cleanly, so that the link goes too.
    if (::pipe(g_signalPipe) == 0) {
        // The notifier is a child of app, so it is deleted with it. The byte is never read, but a
        // single activation is enough because quit only has to happen once.
        auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        // The handlers go in only after pipe() succeeded, so onSignal never writes to -1. If
        // pipe() fails, the signals keep their default action and the link is not removed.
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
    }
#endif
    // exec returns once quit is called, from the exit timer or the signal notifier.
    return QCoreApplication::exec();
}
