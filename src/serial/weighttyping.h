// SPDX-License-Identifier: MIT

#pragma once

#include "core/typinglogformat.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace rz {

class Globals;

// Types the weights of received pieces through the forwarding filter, but only into other
// applications: a line that would land in one of our own windows (where its Enter would send it
// back to the balance as a command) is shown and filed as usual, and not typed. The focus is
// looked at once per line, at its first keystroke, and again before its Enter. With the typing
// log on, every weight line is told of when it ends, typed or not.
class WeightTyping : public QObject
{
    Q_OBJECT
public:
    explicit WeightTyping(Globals &globals, QObject *parent = nullptr);

    // The forwarding filter over one received piece: received is the piece as it came, piece the
    // same after the decimal-point rule. A refused keystroke throws, as from ForwardKeys.
    void forward(const QByteArray &received, const QByteArray &piece);

    // From a line withheld because one of our windows had the focus until a line is typed again.
    bool paused() const { return m_paused; }

    // What the response caption adds while paused.
    static QString pausedNotice();

signals:
    // A weight line has ended (typing log on only).
    void lineDone(const rz::TypedLine &line);

private:
    void key(const QString &keys, bool wait);
    void openLine();
    void finishLine();
    void noteTypingOff();

    Globals &g;
    QByteArray m_received; // the present line so far, as received
    bool m_lineOpen = false;
    bool m_withheld = false; // the open line is not typed
    bool m_sentAny = false;  // a character of the open line went out
    // The focus was looked at when the open line began, in this piece, and no events were
    // handled since (a waited keystroke handles them): it cannot have moved in between.
    bool m_focusJustChecked = false;
    bool m_paused = false;
    TypedLine m_line;
};

} // namespace rz
