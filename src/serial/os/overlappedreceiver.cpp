// SPDX-License-Identifier: MIT

#include "serial/os/overlappedreceiver.h"

#include <windows.h>

#include <utility>

namespace rz::os {

namespace {
// The largest read; a longer burst is taken in by the next.
constexpr int kChunkSize = 4096;
// The pause after a byte that ends a read: a few characters' time at the lowest speeds, short
// beside any reply the program waits for.
constexpr DWORD kPauseEndingReadMs = 10;

QString systemMessage(DWORD code)
{
    wchar_t *text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString message = length > 0 ? QString::fromWCharArray(text, int(length)).trimmed()
                                 : QStringLiteral("system error %1").arg(code);
    ::LocalFree(text);
    return message;
}
} // namespace

OverlappedReceiver::OverlappedReceiver(QObject *parent)
    : QObject(parent), m_overlapped(std::make_unique<OVERLAPPED>()), m_chunk(kChunkSize, '\0')
{
    m_overlapped->hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_notifier.setHandle(m_overlapped->hEvent);
    m_notifier.setEnabled(false);
    connect(&m_notifier, &QWinEventNotifier::activated, this, &OverlappedReceiver::onReadEnded);
}

OverlappedReceiver::~OverlappedReceiver()
{
    stop();
    m_notifier.setEnabled(false);
    if (m_overlapped->hEvent)
        ::CloseHandle(m_overlapped->hEvent);
}

bool OverlappedReceiver::start(PortHandle handle, QString *error)
{
    stop();
    m_handle = handle;
    // QSerialPort, opened for reading, has just begun waiting for a receive event, from this
    // thread: ending it here ends its receiving for good (it takes the abort as an error and
    // starts nothing more), before the first byte could reach it.
    ::CancelIo(handle);
    COMMTIMEOUTS timeouts{};
    if (!::GetCommTimeouts(handle, &timeouts)) {
        *error = systemMessage(::GetLastError());
        return false;
    }
    timeouts.ReadIntervalTimeout = kPauseEndingReadMs;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    if (!::SetCommTimeouts(handle, &timeouts)) {
        *error = systemMessage(::GetLastError());
        return false;
    }
    m_notifier.setEnabled(true);
    if (!startRead()) {
        *error = QStringLiteral("the driver refuses to read");
        return false;
    }
    return true;
}

void OverlappedReceiver::stop()
{
    if (m_pending) {
        ::CancelIoEx(m_handle, m_overlapped.get());
        DWORD transferred = 0;
        if (::GetOverlappedResult(m_handle, m_overlapped.get(), &transferred, TRUE))
            m_received.append(m_chunk.constData(), qsizetype(transferred));
        m_pending = false;
    }
    m_notifier.setEnabled(false);
}

bool OverlappedReceiver::startRead()
{
    // Ended reads are taken in by the caller; one that ends at once (bytes were waiting) is
    // taken in the same way, through its result.
    ::ResetEvent(m_overlapped->hEvent);
    if (!::ReadFile(m_handle, m_chunk.data(), DWORD(m_chunk.size()), nullptr, m_overlapped.get()) &&
        ::GetLastError() != ERROR_IO_PENDING) {
        const DWORD code = ::GetLastError();
        m_pending = false;
        const QString description = systemMessage(code);
        QMetaObject::invokeMethod(
            this, [this, description] { emit failed(description); }, Qt::QueuedConnection);
        return false;
    }
    m_pending = true;
    return true;
}

bool OverlappedReceiver::collect()
{
    bool came = false;
    while (m_pending) {
        DWORD transferred = 0;
        if (!::GetOverlappedResult(m_handle, m_overlapped.get(), &transferred, FALSE)) {
            const DWORD code = ::GetLastError();
            if (code == ERROR_IO_INCOMPLETE)
                break;
            // Input cleared under a waiting read ends it; any other ending is the device's.
            m_pending = false;
            if (code == ERROR_OPERATION_ABORTED) {
                startRead();
                continue;
            }
            const QString description = systemMessage(code);
            QMetaObject::invokeMethod(
                this, [this, description] { emit failed(description); }, Qt::QueuedConnection);
            break;
        }
        m_pending = false;
        if (transferred == 0) {
            // Not expected with the timeouts set; taken up again by the event loop, not here.
            startRead();
            break;
        }
        m_received.append(m_chunk.constData(), qsizetype(transferred));
        came = true;
        startRead();
    }
    // Announced however the bytes were taken in, as the port does on other systems.
    if (came)
        emit received();
    return came;
}

void OverlappedReceiver::onReadEnded()
{
    collect();
}

qint64 OverlappedReceiver::bytesAvailable()
{
    collect();
    return m_received.size();
}

QByteArray OverlappedReceiver::readAll()
{
    collect();
    return std::exchange(m_received, {});
}

bool OverlappedReceiver::waitForInput(int msecs)
{
    collect();
    if (!m_received.isEmpty())
        return true;
    if (!m_pending)
        return false;
    ::WaitForSingleObject(m_overlapped->hEvent, msecs < 0 ? INFINITE : DWORD(msecs));
    collect();
    return !m_received.isEmpty();
}

} // namespace rz::os
