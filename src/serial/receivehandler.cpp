// SPDX-License-Identifier: MIT

#include "serial/receivehandler.h"

#include "core/messageboxes.h"
#include "core/option.h"
#include "core/receiveengine.h"
#include "core/responselog.h"
#include "core/services.h"
#include "serial/commport.h"
#include "serial/line.h"

namespace rz {

namespace {
// The title of the box shown when handling a port event throws.
const QString kErrorBoxTitle = QStringLiteral("MSComm_OnComm Error");

// Either a carriage return or a line feed counts as a line end.
bool holdsLineEnd(const QByteArray &piece)
{
    return piece.contains('\r') || piece.contains('\n');
}
} // namespace

ReceiveHandler::ReceiveHandler(Line &line, ResponseLog &log, const MenuOptions &options,
                               Services &services, QObject *parent)
    : QObject(parent), typing(line, log, options, services), m_line(line), m_log(log),
      m_options(options), m_boxes(services.boxes)
{
}

// Only break, framing and parity events have names; any other number shows as "?".
QString ReceiveHandler::eventName(int commEvent)
{
    switch (commEvent) {
    case CommPort::comEventBreak:
        return QStringLiteral("Break");
    case CommPort::comEventFrame:
        return QStringLiteral("Frame");
    case CommPort::comEventRxParity:
        return QStringLiteral("Parity");
    default:
        return QStringLiteral("?");
    }
}

// Resets the received count to 0 and empties the response, then tells listeners.
void ReceiveHandler::Clear_Received()
{
    m_log.restartCount(0);
    m_log.response().clear();
    emit responseCleared();
}

bool ReceiveHandler::SendText(const QByteArray &text,
                              std::optional<std::chrono::milliseconds> maxWait)
{
    if (text.isEmpty())
        return true;
    QByteArray rest = text;
    rest.replace("\\r", "\r\n");
    // A port that cannot be opened sends nothing, quietly.
    if (!m_line.openPortIfClosed())
        return false;
    return m_line.sendThroughBuffer(rest, maxWait);
}

// Written as "\r\nEvent: <number> (=<name>)\r\n" into the response.
void ReceiveHandler::appendEventLine(int commEvent, const QString &name)
{
    m_log.response().append("\r\nEvent: " + QByteArray::number(commEvent) +
                            " (=" + name.toLatin1() + ")\r\n");
}

// An event that arrives while another is being handled is only logged, and only when events are
// watched. Its number carries an "h" and the line says "Busy".
void ReceiveHandler::busyPath(int commEvent)
{
    if (!m_options.watchEvents.isChecked())
        return;
    m_log.response().append("\r\nEvent (Busy): h" + QByteArray::number(commEvent) +
                            " (=" + eventName(commEvent).toLatin1() + ")\r\n");
}

// A failed read is thrown as CommError so that handleEvent's catch reports it. piece is set before
// the later steps, so a throw from them still shows the piece in the box.
bool ReceiveHandler::receivePath(const Received &received, QByteArray &piece)
{
    if (Exit_Timer.restartedByLineEnds())
        Exit_Timer.setEnabled(false);
    if (received.failure)
        throw CommError(received.failure->toStdString());
    const ReceiveOptions options{m_options.decimalPoint.isChecked(),
                                 m_options.binaryMode.isChecked(), m_options.newLineStx.isChecked(),
                                 m_options.forward.isChecked()};
    const ReceiveResult result = ReceiveEngine::receive(options, typing.state(), received.bytes);
    piece = result.piece;
    if (result.lineEnd)
        m_line.answerReceived();
    m_log.response().append(result.display);
    m_line.traceToWatch(result.piece);
    m_log.countReceived(result.count);
    if (options.forward) {
        // A weight's Enter waits for the window's events, which paints the piece: what shows the
        // count hears of it first.
        emit aboutToType();
        typing.type(result);
    }
    return result.lineEnd;
}

// Reads CTS and the output buffer count together, and emits them whether or not events are
// watched.
void ReceiveHandler::ctsPath(int commEvent)
{
    const bool cts = m_line.port().ctsHolding();
    emit ctsChanged(cts, m_line.port().outBufferCount());
    if (m_options.watchEvents.isChecked())
        appendEventLine(commEvent, cts ? QStringLiteral("CTS High") : QStringLiteral("CTS Low"));
}

// With UniqueConnection, connecting again does not deliver events twice.
void ReceiveHandler::connectPort()
{
    CommPort &port = m_line.port();
    port.handOverInputThrough(connect(&port, &CommPort::portEvent, this,
                                      &ReceiveHandler::onPortEvent, Qt::UniqueConnection));
}

// Kept events carry no bytes. Read events carry the bytes read. Failed events carry a pointer to
// the event's failure text, which is valid only during this call.
void ReceiveHandler::onPortEvent(const PortEvent &event)
{
    switch (event.input) {
    case PortEvent::Input::Kept:
        // A receive event that finds the handler free and brings no bytes leaves them to the
        // one that will.
        if (event.commEvent == CommPort::comEvReceive && !m_onCommActive)
            return;
        handleEvent(event.commEvent, nullptr);
        return;
    case PortEvent::Input::Read: {
        const Received received{event.bytes, nullptr};
        handleEvent(event.commEvent, &received);
        return;
    }
    case PortEvent::Input::Failed: {
        const Received received{QByteArray(), &event.failure};
        handleEvent(event.commEvent, &received);
        return;
    }
    }
}

// m_onCommActive guards against re-entry: forwarding a weight may run window events, so a port
// event can arrive while this one is still being handled.
void ReceiveHandler::handleEvent(int commEvent, const Received *received)
{
    QByteArray piece;
    // Taken before the receive path can switch the timer off, so the catch can put it back.
    const bool exitTimerWasOn = Exit_Timer.Enabled();
    bool busy = false;
    try {
        if (m_onCommActive) {
            busy = true;
            busyPath(commEvent);
            return;
        }
        m_onCommActive = true;
        bool lineEnd = false;
        switch (commEvent) {
        case CommPort::comEvSend:
            break;
        case CommPort::comEvReceive:
            // A Kept receive event brings no bytes and does nothing here.
            if (received)
                lineEnd = receivePath(*received, piece);
            break;
        case CommPort::comEvCTS:
            ctsPath(commEvent);
            break;
        default:
            if (m_options.watchEvents.isChecked())
                appendEventLine(commEvent, eventName(commEvent));
            break;
        }
        // The exit timer is switched back on only when a line end came.
        if (commEvent == CommPort::comEvReceive && lineEnd && Exit_Timer.restartedByLineEnds())
            Exit_Timer.setEnabled(true);
        // Cleared before the signal, so an event raised by its slots is handled and not taken as
        // busy.
        m_onCommActive = false;
        emit eventHandled();
        m_line.traceToWatch(QByteArray());
    } catch (const std::exception &e) {
        // The receive path switched the exit timer off; a failure must not leave it off, or the
        // lines received before it are never written and an unattended run never ends.
        if (Exit_Timer.restartedByLineEnds() && (exitTimerWasOn || holdsLineEnd(piece)))
            Exit_Timer.setEnabled(true);
        // busy tells listeners whether the failure came from an event that found the handler
        // occupied.
        emit eventFailed(busy);
        // All at once: a "%2" in the description or the piece stays as it is.
        const QString text = QStringLiteral("Error:\n%1\n\nEvent:\n%2\n\nData (%3):\n%4\n\n")
                                 .arg(QString::fromLocal8Bit(e.what()), QString::number(commEvent),
                                      QString::number(piece.size()), QString::fromLatin1(piece));
        m_boxes.show(text, kErrorBoxTitle, MessageBoxes::Icon::Critical, MessageBoxes::Buttons::Ok);
        // Cleared here as well, so the next event is handled instead of being logged as busy.
        m_onCommActive = false;
    }
}

} // namespace rz
