// SPDX-License-Identifier: MIT

#include "serial/weighttyping.h"

#include "core/clock.h"
#include "core/focusprobe.h"
#include "core/keystrokeoutput.h"
#include "core/option.h"
#include "core/responselog.h"
#include "core/services.h"
#include "serial/line.h"

#include <QtDebug>
#include <exception>

namespace rz {

namespace {
const QString kOwnFocusNote = QStringLiteral("Rerezer had the focus");
const QString kFocusCameNote = QStringLiteral("the focus came to Rerezer before the line end");
} // namespace

WeightTyping::WeightTyping(Line &line, ResponseLog &log, const MenuOptions &options,
                           Services &services, QObject *parent)
    : QObject(parent), m_serial(line), m_log(log), m_options(options), m_services(services)
{
}

void WeightTyping::type(const ReceiveResult &result)
{
    // Events were handled since the last piece: a line open from it looks at the focus again, and
    // whether typing is available is asked again.
    m_focusJustChecked = false;
    m_available.reset();
    // The filter's state changes with each keystroke that went out, and only then.
    ReceiveState reached = m_state;
    try {
        for (const ReceivedSegment &segment : result.segments) {
            m_received.append(segment.received);
            for (const Keystroke &keystroke : segment.keys) {
                key(keystroke);
                reached.lineEndSent = keystroke.isEnter();
            }
            // The line ended: with its Enter when it held a weight, else without one.
            if (segment.endsLine)
                m_received.clear();
        }
    } catch (...) {
        m_state = reached;
        throw;
    }
    m_state = result.state;
}

bool WeightTyping::available()
{
    if (!m_available)
        m_available = m_services.keystrokes.available();
    return *m_available;
}

void WeightTyping::typingSwitchedOn()
{
    m_services.keystrokes.retry();
    m_typingOffNote.clear();
}

void WeightTyping::send(const Keystroke &keystroke)
{
    if (m_options.watchKeys.isChecked())
        m_log.watch().append(keystroke.keys.toLatin1());
    if (!available()) {
        // Say once why nothing is typed, and again only when the reason changes (a desktop that
        // was being asked has answered no); the terminal goes on working. Not in a box: it would
        // take the keyboard focus from the application the user is typing into.
        QString reason = m_services.keystrokes.reason();
        if (reason.isEmpty())
            reason = QStringLiteral("no way to type here.");
        if (reason != m_typingOffNote) {
            m_typingOffNote = reason;
            qWarning().noquote() << QStringLiteral("Rerezer: weights cannot be typed into other "
                                                   "applications: %1 Rerezer goes on receiving "
                                                   "and showing them.")
                                        .arg(m_typingOffNote);
        }
        return;
    }
    // Typing works (again): the caption no longer says it does not.
    m_typingOffNote.clear();
    m_services.keystrokes.sendKeys(keystroke.keys, keystroke.wait);
    if (keystroke.wait) {
        m_services.clock.pumpEvents();
        m_available.reset();
    }
}

void WeightTyping::openLine()
{
    m_lineOpen = true;
    m_sentAny = false;
    m_line = TypedLine();
    m_line.time = m_services.clock.currentDateTime();
    m_line.port = m_serial.portNumber();
    bool ours = false;
    if (m_options.typingLog.isChecked()) {
        m_line.window = m_services.focus.focusedWindow();
        ours = m_line.window.ours;
    } else {
        ours = m_services.focus.ownWindowFocused();
    }
    m_withheld = ours;
    m_paused = ours;
    m_focusJustChecked = true;
    if (ours) {
        m_line.status = TypedLine::Status::NotTyped;
        m_line.note = kOwnFocusNote;
    } else if (!available()) {
        m_line.status = TypedLine::Status::NotTyped;
        m_line.note = QStringLiteral("typing is off: ") + m_services.keystrokes.reason();
    }
}

void WeightTyping::finishLine()
{
    m_lineOpen = false;
    m_line.received = m_received;
    // A lone Enter (a line end before any weight) is no weight to record.
    if (m_options.typingLog.isChecked() && !m_line.text.isEmpty())
        emit lineDone(m_line);
}

void WeightTyping::noteTypingOff()
{
    // Typing stopped during the line (a compositor or desktop that went away): the log says
    // how far the line got, never "typed" for keys that went nowhere.
    if (m_line.status != TypedLine::Status::Typed)
        return;
    m_line.status = m_sentAny ? TypedLine::Status::PartlyTyped : TypedLine::Status::NotTyped;
    m_line.note = QStringLiteral("typing is off: ") + m_services.keystrokes.reason();
}

void WeightTyping::key(const Keystroke &keystroke)
{
    const QString &keys = keystroke.keys;
    if (!m_lineOpen)
        openLine();
    if (!m_withheld && !available())
        noteTypingOff();
    try {
        if (!keystroke.isEnter()) {
            m_line.text += keys;
            if (!m_withheld) {
                send(keystroke);
                m_sentAny = true;
                if (keystroke.wait)
                    m_focusJustChecked = false;
            }
            return;
        }
        // The user may have come to one of our windows while the line arrived: its Enter would
        // send whatever the command pane holds. (Where the line came in one piece, its start
        // looked a moment ago, and its keystrokes go out with the Enter.)
        if (!m_withheld && !m_line.text.isEmpty() && !m_focusJustChecked &&
            m_services.focus.ownWindowFocused()) {
            m_withheld = true;
            m_paused = true;
            m_line.status = TypedLine::Status::PartlyTyped;
            m_line.note = kFocusCameNote;
        }
        if (!m_withheld)
            send(keystroke);
        finishLine();
    } catch (const std::exception &e) {
        // The rest of the piece is not forwarded; the log tells how far the line got.
        m_line.status = m_sentAny ? TypedLine::Status::PartlyTyped : TypedLine::Status::NotTyped;
        m_line.note = QStringLiteral("keystroke refused: ") + QString::fromLocal8Bit(e.what());
        finishLine();
        m_received.clear();
        throw;
    }
}

} // namespace rz
