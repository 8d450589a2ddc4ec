// SPDX-License-Identifier: MIT

#pragma once

#include "core/receiveengine.h"
#include "core/typinglogformat.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

namespace rz {

class Line;
struct MenuOptions;
class ResponseLog;
struct Services;

// Types the keystrokes the receive engine made of a piece, but only into other applications: a
// line that would land in one of our own windows (where its Enter would send it back to the
// balance as a command) is shown and filed as usual, and not typed. The focus is looked at once
// per line, at its first keystroke, and again before its Enter. With the typing log on, every
// weight line is told of when it ends, typed or not. Where nothing can type, it says why once
// (on stderr and through typingOffNote), never in a window that would take the focus.
class WeightTyping : public QObject
{
    Q_OBJECT
public:
    WeightTyping(Line &line, ResponseLog &log, const MenuOptions &options, Services &services,
                 QObject *parent = nullptr);

    // The forwarding filter's state from one received piece to the next: whether the last
    // keystroke typed from the line was an Enter.
    ReceiveState state() const { return m_state; }
    void setState(ReceiveState state) { m_state = state; }

    // Types the runs of one received piece (made from state()), then keeps the state the engine
    // returned. A refused keystroke throws (KeystrokeError); the rest of the piece is not typed,
    // and the state is the one after the last keystroke before it.
    void type(const ReceiveResult &result);

    // From a line withheld because one of our windows had the focus until a line is typed again.
    bool paused() const { return m_paused; }

    // Why weights are not typed, once that was found at a weight; empty otherwise.
    QString typingOffNote() const { return m_typingOffNote; }
    // The user switched typing on: a desktop that refused it earlier is asked again, and a reason
    // that still holds is told again.
    void typingSwitchedOn();

signals:
    // A weight line has ended (typing log on only).
    void lineDone(const rz::TypedLine &line);

private:
    void key(const Keystroke &keystroke);
    // Types one keystroke into the focused window, or says once why nothing can type.
    void send(const Keystroke &keystroke);
    void openLine();
    void finishLine();
    void noteTypingOff();
    // Whether typing is available, asked once per piece and again after a keystroke that handled
    // events (only then can the answer change).
    bool available();

    Line &m_serial;
    ResponseLog &m_log;
    const MenuOptions &m_options;
    Services &m_services;
    QByteArray m_received; // the present line so far, as received
    bool m_lineOpen = false;
    bool m_withheld = false; // the open line is not typed
    bool m_sentAny = false;  // a character of the open line went out
    // The focus was looked at when the open line began, in this piece, and no events were
    // handled since (a waited keystroke handles them): it cannot have moved in between.
    bool m_focusJustChecked = false;
    bool m_paused = false;
    ReceiveState m_state;
    std::optional<bool> m_available;
    TypedLine m_line;
    QString m_typingOffNote;
};

} // namespace rz
