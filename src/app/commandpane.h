// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QPlainTextEdit;

namespace rz {

class FrameCaptions;
class DownloadSession;
class Line;
struct MenuOptions;
class MessageBoxes;

// The command pane's behaviour: every key typed into it opens a closed port and refreshes the
// response caption; Enter sends the pane's text to the balance. The pane's text is the send
// queue: each piece that goes out is cut from its front, so characters typed while a command is
// going out join it. A line break in the pane goes out as CR LF.
class CommandPane : public QObject
{
    Q_OBJECT
public:
    // Watches the pane's keys; lives as long as the pane.
    CommandPane(Line &line, const MenuOptions &options, DownloadSession &session,
                MessageBoxes &boxes, FrameCaptions &captions, QPlainTextEdit *pane);

    // Sends the pane's text through the transmit buffer, a piece at a time as room comes, handling
    // events between pieces. Opens the port if needed; sends nothing if it cannot.
    void SendCommandPane();

    // The pane's text as it goes out on the line: byte b is character b, a line break is CR LF.
    QByteArray paneBytes() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The key press handler; true when the key is swallowed.
    bool keyPress(const QKeyEvent &event);
    void sendOnEnter();
    void setPaneText(const QString &text);

    Line &m_line;
    const MenuOptions &m_options;
    DownloadSession &m_session;
    MessageBoxes &m_boxes;
    FrameCaptions &m_captions;
    QPointer<QPlainTextEdit> m_pane;
};

} // namespace rz
