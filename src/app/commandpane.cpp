// SPDX-License-Identifier: MIT

#include "app/commandpane.h"

#include "app/framecaptions.h"
#include "core/hex.h"
#include "core/option.h"
#include "serial/commerror.h"
#include "serial/downloadsession.h"
#include "serial/line.h"
#include "serial/sendqueue.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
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

// The pane's text as the send queue. It is read afresh for every piece: the user may type, or a
// nested send may empty it, while a send waits.
class PaneQueue : public SendQueue
{
public:
    explicit PaneQueue(QPlainTextEdit *pane) : m_pane(pane) {}

    bool isEmpty() const override { return length() <= 0; }

    QByteArray next(int room) override
    {
        // A line break is one character of the pane and goes out whole, as CR LF.
        const QTextDocument *doc = m_pane->document();
        const int length = this->length();
        QByteArray piece;
        m_taken = 0;
        while (m_taken < length && piece.size() < room)
            appendLineBytes(piece, doc->characterAt(m_taken++));
        return piece;
    }

    void dropNext() override
    {
        QTextDocument *doc = m_pane->document();
        QTextCursor sent(doc);
        sent.setPosition(m_taken, QTextCursor::KeepAnchor);
        sent.removeSelectedText();
        m_taken = 0;
        // What has gone out cannot come back: an undo must not put it into the pane again.
        doc->clearUndoRedoStacks();
    }

private:
    // Characters in the pane, without the document's closing separator; 0 once the pane is gone.
    int length() const { return m_pane ? m_pane->document()->characterCount() - 1 : 0; }

    QPointer<QPlainTextEdit> m_pane;
    int m_taken = 0;
};
} // namespace

CommandPane::CommandPane(Line &line, const MenuOptions &options, DownloadSession &session,
                         MessageBoxes &boxes, FrameCaptions &captions, QPlainTextEdit *pane)
    : QObject(pane), m_line(line), m_options(options), m_session(session), m_boxes(boxes),
      m_captions(captions), m_pane(pane)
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
            m_line.openPortIfClosed();
            m_captions.showLongResponseCaption();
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
    if (enter && m_session.keepOff(m_boxes))
        return true;
    m_line.openPortIfClosed();
    bool swallowed = false;
    // When the port cannot be opened, Enter is an ordinary key: a line break in the pane.
    if (enter && m_line.portOpen()) {
        swallowed = true;
        try {
            sendOnEnter();
        } catch (const CommError &) {
            // The port failed while sending: what has not gone out stays in the pane.
        }
    }
    m_captions.showLongResponseCaption();
    return swallowed;
}

void CommandPane::sendOnEnter()
{
    if (m_options.sendZero.isChecked()) {
        m_line.write(QByteArray(1, kCodeNUL));
        setPaneText(QString());
        return;
    }
    if (m_options.binaryMode.isChecked()) {
        const QByteArray decoded = HexToText(paneBytes());
        if (!decoded.isEmpty())
            m_line.write(decoded);
        setPaneText(QString());
        return;
    }
    QString text = m_pane->document()->toRawText();
    for (QChar &c : text) {
        if (isLineBreak(c))
            c = u'\n';
    }
    if (m_options.startEsc.isChecked())
        text.prepend(QChar(kCodeESC));
    if (!m_options.noCrLf.isChecked())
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
    if (!m_line.openPortIfClosed())
        return;
    PaneQueue queue(m_pane);
    m_line.sendThroughBuffer(queue);
}

} // namespace rz
