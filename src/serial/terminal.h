// SPDX-License-Identifier: MIT

#pragma once

#include "serial/exittimer.h"
#include "serial/weighttyping.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>

namespace rz {

class Globals;

// The main window's own state and procedures that need no widgets: the response pane
// bookkeeping and its captions, the exit timer, sending a text, and the handler of the serial
// component's event. The window shows what this holds.
class Terminal : public QObject
{
    Q_OBJECT
public:
    explicit Terminal(Globals &globals, QObject *parent = nullptr);

    Globals &g;
    ExitTimer Exit_Timer;
    bool mscomm_on_comm_active = false;
    // The forwarding of received weights into other applications.
    WeightTyping typing;

    // Captions of the two frames, and the caption prefix kept in the response frame's tag.
    QString frameOutputCaption() const { return m_frameOutputCaption; }
    QString frameInputCaption() const { return m_frameInputCaption; }
    QString frameInputTag() const { return m_frameInputTag; }

    // Empties the response pane and resets its count, save mark and captions.
    void Clear_Received();
    // The response frame shows prefix, count, the exit timer's interval and state.
    void showLongResponseCaption();
    QString longResponseCaption() const;
    void showShortResponseCaption();
    void setCommandCaption(const QString &caption);

    // Sends a text through the transmit buffer, "\r" (backslash, r) becoming CR LF, handling
    // events between pieces. Opens the port if needed; sends nothing if it cannot. While the line
    // takes nothing (flow control holding it), the send waits for room: for at most maxWait
    // (none: no limit), and never once the program ends. True when everything went out to
    // the port.
    bool SendText(const QByteArray &text,
                  std::optional<std::chrono::milliseconds> maxWait = std::nullopt);

    // The handler of the serial component's event. A receive event's bytes come with
    // onReceived (or why they could not be read with onReceiveFailed); one that finds the handler
    // busy leaves them for a later event.
    void MSComm1_OnComm();
    void onReceived(const QByteArray &bytes);
    void onReceiveFailed(const QString &description);
    // Connects the handler to the port's event and to its received bytes.
    void connectPort();

    static QString eventName(int commEvent);

signals:
    void captionsChanged();

private:
    // The received bytes of a receive event, or why there are none.
    struct Received
    {
        QByteArray bytes;
        const QString *failure = nullptr;
    };
    void handleEvent(int commEvent, const Received *received);
    void busyPath(int commEvent);
    bool receivePath(const Received &received, QByteArray &piece);
    void ctsPath(int commEvent);
    void appendEventLine(int commEvent, const QString &name);

    QString m_frameOutputCaption = QStringLiteral("Command");
    QString m_frameInputCaption = QStringLiteral("Response");
    // The caption the receive path showed before typing a piece; null when it showed none.
    QString m_earlyCaption;
    QString m_frameInputTag;
};

} // namespace rz
