// SPDX-License-Identifier: MIT

#include "support/testsupport.h"

#include "serial/portnaming.h"

#include <QTest>

namespace rz::test {

void RecordingMessageBoxes::notify(const QString &text, const QString &title, Icon icon)
{
    // A notification offers only Ok and is marked as not waited on.
    shown.append({text, title, icon, Buttons::Ok, false});
}

MessageBoxes::Answer RecordingMessageBoxes::show(const QString &text, const QString &title,
                                                 Icon icon, Buttons buttons)
{
    // waited keeps its default of true. whileOpen runs after the box is recorded, so the callback
    // already finds it in shown.
    shown.append({text, title, icon, buttons});
    if (whileOpen)
        whileOpen();
    // With no scripted answers left, a Yes/No box gets Yes and any other box gets Ok. Scripted
    // answers are taken first in, first out, whatever the buttons.
    if (answers.empty())
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes
                                                                            : Answer::Ok;
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

QString ScriptedFileDialogs::openFileName(const Request &request)
{
    // Every request is recorded, even one that gets no answer. An empty script gives an empty
    // string, which callers take as a cancel.
    requests.append(request);
    if (answers.empty())
        return QString();
    const QString answer = answers.front();
    answers.pop_front();
    return answer;
}

QString ScriptedFileDialogs::saveFileName(const Request &request)
{
    // Save shares one script and one request list with open, so a test lists the answers for both
    // in call order.
    return openFileName(request);
}

void RecordingKeystrokes::sendKeys(const QString &k, bool wait)
{
    // A refused key throws before it is recorded, so keys and waits hold only keystrokes that went
    // through. An empty refuse refuses nothing.
    if (!refuse.isEmpty() && k == refuse)
        throw KeystrokeError("The window system refused the keystroke");
    keys.append(k);
    waits.append(wait);
    if (wait && onWait)
        onWait();
}

QString MemorySettingsStore::read(const QString &section, const QString &key,
                                  const QString &def) const
{
    // Keys are stored as "Section/Key"; a missing key gives def.
    return values.value(section + QLatin1Char('/') + key, def);
}

void MemorySettingsStore::write(const QString &section, const QString &key, const QString &text)
{
    values.insert(section + QLatin1Char('/') + key, text);
}

// store and systemClock are declared before port and clock, so the factory and the clock reference
// find them built. When the device (for an unnamed port, the one stored for that number) is not
// simulated, the real factory serves. Otherwise a new simulated backend takes simOptions as they
// are at opening time, and simulated points at it.
Rig::Rig(const QString &device, Clock *clockOverride, KeystrokeOutput *keystrokesOverride)
    : clock(clockOverride ? *clockOverride : systemClock),
      port([this, devices = PortNaming(store).backendFactory(clock)](
               int number, const QString &named, QString *error) {
          if (!PortNaming::isSimulated(named.isEmpty() ? PortNaming(store).device(number) : named))
              return devices(number, named, error);
          simulated = new SimulatedPortBackend(clock, simOptions);
          return static_cast<PortBackend *>(simulated.data());
      }),
      services{clock, boxes, keystrokesOverride ? *keystrokesOverride : keystrokes, focus},
      line(port, clock, log, boxes), watch(options, log),
      receiveHandler(line, log, options, services), captions(line, log, receiveHandler)
{
    line.setWatch(&watch);
    // The device is stored for port 1 in the memory store, where the port factory looks it up when
    // the port opens.
    if (!device.isEmpty())
        PortNaming(store).setDevice(1, device);
    // The main window makes the same connection; one handler call per event either way.
    receiveHandler.connectPort();
}

void Rig::openPort(const QString &settings)
{
    // Settings, threshold and buffer size are all set before setPortOpen(true), so the port opens
    // with them.
    port.setSettings(settings);
    port.setRThreshold(1);
    port.setOutBufferSize(1);
    port.setPortOpen(true);
}

sim::BalanceModel::Options quietOptions()
{
    sim::BalanceModel::Options options;
    // Every other option keeps its default.
    options.silent = true;
    return options;
}

PrintKeyCatcher::Result installPrintKey(PrintKeyCatcher &grab, std::function<void()> onKeyDown,
                                        int timeoutMs)
{
    // The result is shared rather than local, so a handler firing after a timeout writes into live
    // memory. The handler is set before install so that a result settled during install is not
    // lost.
    auto settled = std::make_shared<PrintKeyCatcher::Result>(PrintKeyCatcher::Result::Pending);
    grab.setSettledHandler([settled](PrintKeyCatcher::Result result) { *settled = result; });
    const PrintKeyCatcher::Result result = grab.install(std::move(onKeyDown));
    if (result != PrintKeyCatcher::Result::Pending)
        return result;
    // If the wait times out, *settled is still Pending, and that is what gets returned.
    waitUntil([&] { return *settled != PrintKeyCatcher::Result::Pending; }, timeoutMs);
    return *settled;
}

#if REREZER_TEST_PSEUDO_TERMINALS
std::unique_ptr<sim::PtyBalance> makeBalance(sim::BalanceModel::Options options)
{
    auto balance = std::make_unique<sim::PtyBalance>(options);
    QString error;
    // A missing pseudo-terminal aborts the test process.
    if (!balance->open(&error))
        qFatal("cannot make a pseudo-terminal: %s", qPrintable(error));
    return balance;
}

BalanceLine::BalanceLine(Clock *clockOverride, KeystrokeOutput *keystrokesOverride)
    : rig(balance->slavePath(), clockOverride, keystrokesOverride)
{
    rig.openPort();
    rig.receiveHandler.Clear_Received();
}

bool BalanceLine::deliver(const QByteArray &bytes, qint64 total)
{
    // The default total is the count so far plus this piece. For example, with 10 received and 4
    // sent, the wait is until 14.
    if (total < 0)
        total = rig.log.receivedCount() + bytes.size();
    balance->send(bytes);
    // This is false on a timeout, and also when more bytes than total arrived.
    return waitUntil([&] { return rig.log.receivedCount() >= total; }) &&
           rig.log.receivedCount() == total;
}
#endif

} // namespace rz::test
