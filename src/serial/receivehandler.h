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

class Line;
class MessageBoxes;
struct MenuOptions;
struct PortEvent;
class ResponseLog;
struct Services;

// The receive handler: the handler of the port's events (a received piece is shown, counted,
// traced and typed; CTS changes and line errors are told of), with what goes with it and needs no
// widgets: the response pane's bookkeeping, the exit timer and sending a text. It says what
// happened with its signals; the window shows what it holds.
class ReceiveHandler : public QObject
{
    Q_OBJECT
public:
    ReceiveHandler(Line &line, ResponseLog &log, const MenuOptions &options, Services &services,
                   QObject *parent = nullptr);

    ExitTimer Exit_Timer;
    // Whether the handler of the serial component's event is running (an event that comes in
    // meanwhile, from a wait inside it, takes the busy path).
    bool mscomm_on_comm_active() const { return m_onCommActive; }
    // The forwarding of received weights into other applications.
    WeightTyping typing;

    // Empties the response pane and resets its count and save mark; then responseCleared.
    void Clear_Received();

    // Sends a text through the transmit buffer, "\r" (backslash, r) becoming CR LF, handling
    // events between pieces. Opens the port if needed; sends nothing if it cannot. While the line
    // takes nothing (flow control holding it), the send waits for room: for at most maxWait
    // (none: no limit), and never once the program ends. True when everything went out to
    // the port.
    bool SendText(const QByteArray &text,
                  std::optional<std::chrono::milliseconds> maxWait = std::nullopt);

    // The handler of the serial component's event. A receive event brings its bytes with it (or
    // why they could not be read); one that finds the handler busy leaves them for a later event.
    void onPortEvent(const PortEvent &event);
    // Connects the handler to the port's event, as the handler that takes the received bytes.
    void connectPort();

    static QString eventName(int commEvent);

signals:
    // The response pane was emptied and its count started anew (Clear_Received).
    void responseCleared();
    // The receive path is about to type a piece it has shown and counted (forwarding on).
    void aboutToType();
    // The handler ran an event to its end (not one that found it busy).
    void eventHandled();
    // An event failed; whileBusy when it was one that found the handler busy with another.
    void eventFailed(bool whileBusy);
    // The CTS line changed; the transmit buffer holds outBufferCount bytes.
    void ctsChanged(bool ctsHolding, int outBufferCount);

private:
    Line &m_line;
    ResponseLog &m_log;
    const MenuOptions &m_options;
    MessageBoxes &m_boxes;
    bool m_onCommActive = false;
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
};

} // namespace rz
