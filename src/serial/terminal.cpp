// SPDX-License-Identifier: MIT

#include "serial/terminal.h"

#include "core/captions.h"
#include "core/hex.h"
#include "core/messageboxes.h"
#include "serial/commport.h"
#include "serial/globals.h"

namespace rz {

namespace {
constexpr int kCodeSTX = 2;
constexpr int kCodeLF = 10;
// The clock goes back to 0 at midnight.
constexpr float kSecondsPerDay = 86400.0f;
const QString kErrorBoxTitle = QStringLiteral("MSComm_OnComm Error");

bool holdsLineEnd(const QByteArray &piece)
{
    return piece.contains('\r') || piece.contains('\n');
}
} // namespace

Terminal::Terminal(Globals &globals, QObject *parent) : QObject(parent), g(globals), typing(globals)
{
}

QString Terminal::eventName(int commEvent)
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

QString Terminal::longResponseCaption() const
{
    QString caption = captions::longResponse(m_frameInputTag, g.log().receivedCount(),
                                             Exit_Timer.Interval(), Exit_Timer.Enabled());
    // Why the last weight was not typed, until one is typed again.
    if (typing.paused())
        caption += QStringLiteral(" (") + WeightTyping::pausedNotice() + QLatin1Char(')');
    // Why no weight is typed at all.
    if (!g.typingOffNote().isEmpty())
        caption +=
            QStringLiteral(" (weights are not typed: ") + g.typingOffNote() + QLatin1Char(')');
    return caption;
}

void Terminal::showLongResponseCaption()
{
    m_frameInputCaption = longResponseCaption();
    emit captionsChanged();
}

void Terminal::showShortResponseCaption()
{
    m_frameInputCaption = captions::shortResponse(m_frameInputTag, g.log().receivedCount());
    emit captionsChanged();
}

void Terminal::setCommandCaption(const QString &caption)
{
    m_frameOutputCaption = caption;
    emit captionsChanged();
}

void Terminal::Clear_Received()
{
    m_frameInputTag = captions::responsePrefix(g.log().responseFile());
    g.log().restartCount(0);
    showShortResponseCaption();
    g.log().response().clear();
    try {
        setCommandCaption(captions::command(g.MSComm1.ctsHolding(), g.MSComm1.outBufferCount()));
    } catch (const CommError &) {
        // The port is closed: the command caption keeps its text.
    }
}

bool Terminal::SendText(const QByteArray &text, qint64 maxWaitMs)
{
    if (text.isEmpty())
        return true;
    QByteArray rest = text;
    rest.replace("\\r", "\r\n");
    // A port that cannot be opened sends nothing, quietly.
    if (!g.openPortIfClosed())
        return false;
    return g.sendThroughBuffer(rest, maxWaitMs);
}

void Terminal::appendEventLine(int commEvent, const QString &name)
{
    g.log().response().append("\r\nEvent: " + QByteArray::number(commEvent) +
                              " (=" + name.toLatin1() + ")\r\n");
}

void Terminal::busyPath(int commEvent)
{
    if (!g.watch_events)
        return;
    g.log().response().append("\r\nEvent (Busy): h" + QByteArray::number(commEvent) +
                              " (=" + eventName(commEvent).toLatin1() + ")\r\n");
}

bool Terminal::receivePath(QByteArray &piece)
{
    if (Exit_Timer.restartedByLineEnds())
        Exit_Timer.setEnabled(false);
    const QByteArray received = g.MSComm1.input();
    piece = received;
    if (!g.options.mnuDezimalpunkt.isChecked())
        piece.replace('.', ',');
    const bool lineEnd = holdsLineEnd(piece);
    if (lineEnd) {
        g.response_time = g.now() - g.send_time;
        // An answer after midnight to a command sent before it.
        if (g.response_time < 0)
            g.response_time += kSecondsPerDay;
    }
    if (g.options.mnuModeBinary.isChecked())
        g.log().response().append(
            TextToHex(piece, g.options.mnuNewlineStx.isChecked() ? kCodeSTX : kCodeLF));
    else
        g.log().response().append(piece);
    g.TraceWatch(piece);
    g.log().countReceived(piece.size());
    if (g.options.mnuForward.isChecked()) {
        // A weight's Enter waits for the window's events, which paints the piece: the count
        // shows in the same paint, not in one of its own after it. (Where line ends restart
        // the exit timer, the caption changes again after the piece: it waits for then.)
        if (!Exit_Timer.restartedByLineEnds()) {
            showLongResponseCaption();
            m_earlyCaption = m_frameInputCaption;
        }
        typing.forward(received, piece);
    }
    return lineEnd;
}

void Terminal::ctsPath(int commEvent)
{
    const bool cts = g.MSComm1.ctsHolding();
    setCommandCaption(captions::command(cts, g.MSComm1.outBufferCount()));
    if (g.watch_events)
        appendEventLine(commEvent, cts ? QStringLiteral("CTS High") : QStringLiteral("CTS Low"));
}

void Terminal::MSComm1_OnComm()
{
    int commEvent = 0;
    QByteArray piece;
    const bool exitTimerWasOn = Exit_Timer.Enabled();
    const QString captionBefore = m_frameInputCaption;
    try {
        commEvent = g.MSComm1.commEvent();
        if (mscomm_on_comm_active) {
            busyPath(commEvent);
            return;
        }
        mscomm_on_comm_active = true;
        bool lineEnd = false;
        switch (commEvent) {
        case CommPort::comEvSend:
            break;
        case CommPort::comEvReceive:
            lineEnd = receivePath(piece);
            break;
        case CommPort::comEvCTS:
            ctsPath(commEvent);
            break;
        default:
            if (g.watch_events)
                appendEventLine(commEvent, eventName(commEvent));
            break;
        }
        if (commEvent == CommPort::comEvReceive && lineEnd && Exit_Timer.restartedByLineEnds())
            Exit_Timer.setEnabled(true);
        mscomm_on_comm_active = false;
        // Once, where the receive path showed it already and nothing changed it since.
        if (m_earlyCaption.isNull() || m_frameInputCaption != m_earlyCaption ||
            longResponseCaption() != m_earlyCaption)
            showLongResponseCaption();
        m_earlyCaption.clear();
        g.TraceWatch(QByteArray());
    } catch (const std::exception &e) {
        // The receive path switched the exit timer off; a failure must not leave it off, or the
        // lines received before it are never written and an unattended run never ends.
        if (Exit_Timer.restartedByLineEnds() && (exitTimerWasOn || holdsLineEnd(piece)))
            Exit_Timer.setEnabled(true);
        // A failed event leaves the caption as it was: the count shown while the piece was being
        // typed goes (unless something else set the caption meanwhile).
        if (!m_earlyCaption.isNull() && m_frameInputCaption == m_earlyCaption &&
            m_earlyCaption != captionBefore) {
            m_frameInputCaption = captionBefore;
            emit captionsChanged();
        }
        m_earlyCaption.clear();
        // All at once: a "%2" in the description or the piece stays as it is.
        const QString text = QStringLiteral("Error:\n%1\n\nEvent:\n%2\n\nData (%3):\n%4\n\n")
                                 .arg(QString::fromLocal8Bit(e.what()), QString::number(commEvent),
                                      QString::number(piece.size()), QString::fromLatin1(piece));
        g.boxes.show(text, kErrorBoxTitle, MessageBoxes::Icon::Critical, MessageBoxes::Buttons::Ok);
        mscomm_on_comm_active = false;
    }
}

} // namespace rz
