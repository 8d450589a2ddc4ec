#include "app/commandpane.h"

#include "core/clock.h"
#include "core/hex.h"
#include "serial/commport.h"
#include "serial/globals.h"
#include "serial/terminal.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace rz {

namespace {
// The single byte Send - Zero puts on the line.
constexpr char kCodeNUL = 0;
// Put in front of a command by Send - StartESC.
constexpr char16_t kCodeESC = 27;
// Typed into a command, the two characters backslash and r stand for a line end.
const QString kTypedLineEnd = QStringLiteral("\\r");
// How long one pass sleeps while the transmit buffer is full; a character takes about 1 ms at
// 9600 baud.
constexpr qint64 kDrainPollMs = 1;

bool isLineBreak(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n';
}

// One character of the pane as it goes out: a line break is CR LF, a character outside the
// single-byte range becomes '?'.
void appendLineBytes(QByteArray &out, QChar c)
{
    if (isLineBreak(c))
        out.append("\r\n");
    else
        out.append(c.unicode() <= 0xFF ? static_cast<char>(c.unicode()) : '?');
}
} // namespace

CommandPane::CommandPane(Globals &globals, Terminal &terminal, QPlainTextEdit *pane)
    : QObject(pane), g(globals), m_terminal(terminal), m_pane(pane)
{
    setObjectName(QStringLiteral("CommandPane"));
    pane->installEventFilter(this);
}

bool CommandPane::eventFilter(QObject *watched, QEvent *event)
{
    // The pane is our parent; compared as an object, as it may be part-way through destruction.
    if (watched == parent()) {
        if (event->type() == QEvent::KeyPress)
            return keyPress(*static_cast<QKeyEvent *>(event));
        // A character composed by the input method counts as a typed key.
        if (event->type() == QEvent::InputMethod &&
            !static_cast<QInputMethodEvent *>(event)->commitString().isEmpty()) {
            openPort();
            m_terminal.showLongResponseCaption();
        }
    }
    return QObject::eventFilter(watched, event);
}

bool CommandPane::keyPress(const QKeyEvent &event)
{
    const bool enter =
        (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
        !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Keys that type nothing (arrows, function keys, modifiers alone) are not key presses here.
    if (!enter && event.text().isEmpty())
        return false;

    // A command would land between firmware blocks: it stays in the pane until the download
    // has ended.
    if (enter && g.downloadSession.keepOff(g.boxes))
        return true;
    openPort();
    bool swallowed = false;
    // When the port cannot be opened, Enter is an ordinary key: a line break in the pane.
    if (enter && g.MSComm1.portOpen()) {
        swallowed = true;
        try {
            sendOnEnter();
        } catch (const CommError &) {
            // The port failed while sending: what has not gone out stays in the pane.
        }
    }
    m_terminal.showLongResponseCaption();
    return swallowed;
}

void CommandPane::sendOnEnter()
{
    if (g.options.mnuSendZero.isChecked()) {
        g.MSComm1.output(QByteArray(1, kCodeNUL));
        setPaneText(QString());
        return;
    }
    if (g.options.mnuModeBinary.isChecked()) {
        const QByteArray decoded = HexToText(paneBytes());
        if (!decoded.isEmpty())
            g.MSComm1.output(decoded);
        setPaneText(QString());
        return;
    }
    QString text = m_pane->document()->toRawText();
    for (QChar &c : text) {
        if (isLineBreak(c))
            c = u'\n';
    }
    if (g.options.mnuStartESC.isChecked())
        text.prepend(QChar(kCodeESC));
    if (!g.options.mnuNoCRLF.isChecked())
        text.append(u'\n');
    text.replace(kTypedLineEnd, QStringLiteral("\n"));
    setPaneText(text);
    SendCommandPane();
}

void CommandPane::setPaneText(const QString &text)
{
    m_pane->setPlainText(text);
    // What the user types next joins the end of the queue.
    m_pane->moveCursor(QTextCursor::End);
}

bool CommandPane::openPort()
{
    if (!g.MSComm1.portOpen()) {
        try {
            g.MSComm1.setPortOpen(true);
        } catch (const CommError &) {
        }
    }
    return g.MSComm1.portOpen();
}

QByteArray CommandPane::paneBytes() const
{
    QByteArray out;
    if (!m_pane)
        return out;
    const QString text = m_pane->document()->toRawText();
    out.reserve(text.size());
    for (const QChar c : text)
        appendLineBytes(out, c);
    return out;
}

void CommandPane::SendCommandPane()
{
    if (!m_pane || m_pane->document()->isEmpty())
        return;
    if (!openPort())
        return;
    // The pane is read afresh in every pass: the user may type, or a nested send may empty it.
    while (m_pane) {
        QTextDocument *doc = m_pane->document();
        const int length = doc->characterCount() - 1; // without the document's closing separator
        if (length <= 0)
            break;
        const int room = g.MSComm1.outBufferSize() - g.MSComm1.outBufferCount();
        if (room > 0) {
            // A line break is one character of the pane and goes out whole, as CR LF.
            QByteArray piece;
            int taken = 0;
            while (taken < length && piece.size() < room)
                appendLineBytes(piece, doc->characterAt(taken++));
            g.MSComm1.output(piece);
            QTextCursor sent(doc);
            sent.setPosition(taken, QTextCursor::KeepAnchor);
            sent.removeSelectedText();
            // What has gone out cannot come back: an undo must not put it into the pane again.
            doc->clearUndoRedoStacks();
            g.clock.pumpEvents();
        } else {
            // The buffer is full: sleep in the event loop while the line takes the bytes.
            g.clock.pumpEventsUntil(g.clock.elapsedMs() + kDrainPollMs);
        }
    }
    g.send_time = g.now();
    g.response_time = 0;
}

} // namespace rz
