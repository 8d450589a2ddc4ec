// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QString>

namespace rz {

class Line;
class ResponseLog;
class ResponseFiles;
class ReceiveHandler;

// The captions of the main window's two frames, made from what the terminal and the response
// files say happened: the command frame shows the CTS line and the transmit buffer, the response
// frame the response file's name (its tag), the count and, in its long form, the exit timer and
// why weights are not typed. The window shows them when captionsChanged comes.
//
// The receive path shows the long caption before it types a piece, so that the count shows in the
// same paint as the piece; after the event the caption is shown once more only where something
// changed it, and a failed event puts back the caption it found. The terminal's signals must
// therefore reach this object directly, in the order they are emitted.
class FrameCaptions : public QObject
{
    Q_OBJECT
public:
    FrameCaptions(Line &line, ResponseLog &log, ReceiveHandler &receiveHandler,
                  QObject *parent = nullptr);

    // Shows the short caption when a response file was read into the pane.
    void follow(ResponseFiles &files);

    // Captions of the two frames, and the caption prefix kept in the response frame's tag.
    QString frameOutputCaption() const { return m_frameOutputCaption; }
    QString frameInputCaption() const { return m_frameInputCaption; }
    QString frameInputTag() const { return m_frameInputTag; }

    // The response frame shows prefix, count, the exit timer's interval and state.
    void showLongResponseCaption();
    QString longResponseCaption() const;
    void showShortResponseCaption();
    void setCommandCaption(const QString &caption);

signals:
    void captionsChanged();

private:
    void onResponseCleared();
    void onAboutToType();
    void onEventHandled();
    void onEventFailed(bool whileBusy);
    void onCtsChanged(bool ctsHolding, int outBufferCount);

    Line &m_line;
    ResponseLog &m_log;
    ReceiveHandler &m_receiveHandler;
    QString m_frameOutputCaption = QStringLiteral("Command");
    QString m_frameInputCaption = QStringLiteral("Response");
    QString m_frameInputTag;
    // The caption the receive path showed before typing a piece; null when it showed none.
    QString m_earlyCaption;
    // The caption that was shown before that one.
    QString m_captionBeforeEarly;
};

} // namespace rz
