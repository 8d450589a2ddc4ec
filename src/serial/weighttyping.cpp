// SPDX-License-Identifier: MIT

#include "serial/weighttyping.h"

#include "core/clock.h"
#include "core/focusprobe.h"
#include "core/forwardfilter.h"
#include "core/keystrokeoutput.h"
#include "serial/commport.h"
#include "serial/globals.h"

#include <exception>

namespace rz {

namespace {
const QString kOwnFocusNote = QStringLiteral("Rerezer had the focus");
const QString kFocusCameNote = QStringLiteral("the focus came to Rerezer before the line end");

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}
} // namespace

WeightTyping::WeightTyping(Globals &globals, QObject *parent) : QObject(parent), g(globals) {}

QString WeightTyping::pausedNotice()
{
    return QStringLiteral("typing paused while Rerezer has the focus");
}

void WeightTyping::forward(const QByteArray &received, const QByteArray &piece)
{
    // Events were handled since the last piece: a line open from it looks at the focus again.
    m_focusJustChecked = false;
    const auto keys = [this](const QString &k, bool wait) { key(k, wait); };
    // Piece by piece up to each line end, so that a line's Enter finds the whole line as
    // received; the filter's state carries over as it does from one received piece to the next.
    qsizetype start = 0;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        if (!isLineEnd(piece.at(i)))
            continue;
        m_received.append(received.mid(start, i - start));
        forwardPiece(piece.mid(start, i - start + 1), g.line_end_sent, keys);
        // The line ended: with its Enter when it held a weight, else without one.
        m_received.clear();
        start = i + 1;
    }
    m_received.append(received.mid(start));
    forwardPiece(piece.mid(start), g.line_end_sent, keys);
}

void WeightTyping::openLine()
{
    m_lineOpen = true;
    m_sentAny = false;
    m_line = TypedLine();
    m_line.time = g.clock.currentDateTime();
    m_line.port = g.MSComm1.commPort();
    bool ours = false;
    if (g.options.mnuTypingLog.isChecked()) {
        m_line.window = g.focusProbe().focusedWindow();
        ours = m_line.window.ours;
    } else {
        ours = g.focusProbe().ownWindowFocused();
    }
    m_withheld = ours;
    m_paused = ours;
    m_focusJustChecked = true;
    if (ours) {
        m_line.status = TypedLine::Status::NotTyped;
        m_line.note = kOwnFocusNote;
    } else if (!g.keystrokes.available()) {
        m_line.status = TypedLine::Status::NotTyped;
        m_line.note = QStringLiteral("typing is off: ") + g.keystrokes.reason();
    }
}

void WeightTyping::finishLine()
{
    m_lineOpen = false;
    m_line.received = m_received;
    // A lone Enter (a line end before any weight) is no weight to record.
    if (g.options.mnuTypingLog.isChecked() && !m_line.text.isEmpty())
        emit lineDone(m_line);
}

void WeightTyping::noteTypingOff()
{
    // Typing stopped during the line (a compositor or desktop that went away): the log says
    // how far the line got, never "typed" for keys that went nowhere.
    if (m_line.status != TypedLine::Status::Typed)
        return;
    m_line.status = m_sentAny ? TypedLine::Status::PartlyTyped : TypedLine::Status::NotTyped;
    m_line.note = QStringLiteral("typing is off: ") + g.keystrokes.reason();
}

void WeightTyping::key(const QString &keys, bool wait)
{
    if (!m_lineOpen)
        openLine();
    if (!m_withheld && !g.keystrokes.available())
        noteTypingOff();
    try {
        if (keys != kEnterKey) {
            m_line.text += keys;
            if (!m_withheld) {
                g.ForwardKeys(keys, wait);
                m_sentAny = true;
                if (wait)
                    m_focusJustChecked = false;
            }
            return;
        }
        // The user may have come to one of our windows while the line arrived: its Enter would
        // send whatever the command pane holds. (Where the line came in one piece, its start
        // looked a moment ago, and its keystrokes go out with the Enter.)
        if (!m_withheld && !m_line.text.isEmpty() && !m_focusJustChecked &&
            g.focusProbe().ownWindowFocused()) {
            m_withheld = true;
            m_paused = true;
            m_line.status = TypedLine::Status::PartlyTyped;
            m_line.note = kFocusCameNote;
        }
        if (!m_withheld)
            g.ForwardKeys(keys, wait);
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
