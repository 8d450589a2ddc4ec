// SPDX-License-Identifier: MIT

#include "app/framecaptions.h"

#include "core/captions.h"
#include "core/responselog.h"
#include "logfiles/responsefiles.h"
#include "serial/commerror.h"
#include "serial/line.h"
#include "serial/receivehandler.h"

namespace rz {

FrameCaptions::FrameCaptions(Line &line, ResponseLog &log, ReceiveHandler &receiveHandler,
                             QObject *parent)
    : QObject(parent), m_line(line), m_log(log), m_receiveHandler(receiveHandler)
{
    // Direct: each caption must be in place before the terminal goes on (a piece's Enter paints).
    connect(&receiveHandler, &ReceiveHandler::responseCleared, this,
            &FrameCaptions::onResponseCleared, Qt::DirectConnection);
    connect(&receiveHandler, &ReceiveHandler::aboutToType, this, &FrameCaptions::onAboutToType,
            Qt::DirectConnection);
    connect(&receiveHandler, &ReceiveHandler::eventHandled, this, &FrameCaptions::onEventHandled,
            Qt::DirectConnection);
    connect(&receiveHandler, &ReceiveHandler::eventFailed, this, &FrameCaptions::onEventFailed,
            Qt::DirectConnection);
    connect(&receiveHandler, &ReceiveHandler::ctsChanged, this, &FrameCaptions::onCtsChanged,
            Qt::DirectConnection);
}

void FrameCaptions::follow(ResponseFiles &files)
{
    connect(&files, &ResponseFiles::responseFileRead, this,
            &FrameCaptions::showShortResponseCaption, Qt::DirectConnection);
}

QString FrameCaptions::longResponseCaption() const
{
    const ExitTimer &timer = m_receiveHandler.Exit_Timer;
    return captions::withTypingNotes(captions::longResponse(m_frameInputTag, m_log.receivedCount(),
                                                            timer.Interval(), timer.Enabled()),
                                     m_receiveHandler.typing.paused(),
                                     m_receiveHandler.typing.typingOffNote());
}

void FrameCaptions::showLongResponseCaption()
{
    m_frameInputCaption = longResponseCaption();
    emit captionsChanged();
}

void FrameCaptions::showShortResponseCaption()
{
    m_frameInputCaption = captions::shortResponse(m_frameInputTag, m_log.receivedCount());
    emit captionsChanged();
}

void FrameCaptions::setCommandCaption(const QString &caption)
{
    m_frameOutputCaption = caption;
    emit captionsChanged();
}

void FrameCaptions::onResponseCleared()
{
    m_frameInputTag = captions::responsePrefix(m_log.responseFile());
    showShortResponseCaption();
    try {
        setCommandCaption(captions::command(m_line.ctsHolding(), m_line.outBufferCount()));
    } catch (const CommError &) {
        // The port is closed: the command caption keeps its text.
    }
}

void FrameCaptions::onAboutToType()
{
    // Where line ends restart the exit timer, the caption changes again after the piece: it
    // waits for then.
    if (m_receiveHandler.Exit_Timer.restartedByLineEnds())
        return;
    m_captionBeforeEarly = m_frameInputCaption;
    showLongResponseCaption();
    m_earlyCaption = m_frameInputCaption;
}

void FrameCaptions::onEventHandled()
{
    // Once, where the receive path showed it already and nothing changed it since.
    if (m_earlyCaption.isNull() || m_frameInputCaption != m_earlyCaption ||
        longResponseCaption() != m_earlyCaption)
        showLongResponseCaption();
    m_earlyCaption.clear();
}

void FrameCaptions::onEventFailed(bool whileBusy)
{
    // A failed event leaves the caption as it was: the count shown while the piece was being
    // typed goes (unless something else set the caption meanwhile). An event that found the
    // handler busy showed nothing of its own.
    if (!whileBusy && !m_earlyCaption.isNull() && m_frameInputCaption == m_earlyCaption &&
        m_earlyCaption != m_captionBeforeEarly) {
        m_frameInputCaption = m_captionBeforeEarly;
        emit captionsChanged();
    }
    m_earlyCaption.clear();
}

void FrameCaptions::onCtsChanged(bool ctsHolding, int outBufferCount)
{
    setCommandCaption(captions::command(ctsHolding, outBufferCount));
}

} // namespace rz
