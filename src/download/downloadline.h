// SPDX-License-Identifier: MIT

#pragma once

#include "core/portsettings.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

namespace rz {

// How a call on the line went: done, or refused by the port, in the port's own words.
class [[nodiscard]] LineStatus
{
public:
    LineStatus() = default; // done
    static LineStatus refused(QString reason) { return LineStatus(std::move(reason)); }

    bool ok() const { return !m_refused; }
    const QString &reason() const { return m_reason; }

private:
    explicit LineStatus(QString reason) : m_refused(true), m_reason(std::move(reason)) {}

    bool m_refused = false;
    QString m_reason;
};

// What a read brought, and how it went (what came before a refusal is not kept).
struct [[nodiscard]] LineRead
{
    QByteArray bytes;
    LineStatus status;
};

// A change of the line: each part that is given is set, in this order, up to the first that the
// port refuses.
struct LineSwitch
{
    std::optional<QString> settings{}; // "19200,N,8,1"
    std::optional<Handshaking> handshaking{};
    std::optional<int> receiveThreshold{}; // 0: no receive events
};

// The line as the download protocols use it, and all they use of it: the port stays behind this.
// Sends, pauses and reads let other handlers run as the program's waits do. What collect and
// waitFor read is shown in the response pane as it comes.
class DownloadLine
{
public:
    // A send as it is, or traced in the watch pane as a command.
    enum class Trace { None, Command };

    virtual ~DownloadLine() = default;

    // Opens the port when it is closed; says "Selected Port not ready" when it cannot.
    virtual bool open() = 0;
    virtual LineStatus send(const QByteArray &bytes, Trace trace) = 0;
    // Waits while handling events; at least one pass, also for no time.
    virtual LineStatus pause(std::chrono::milliseconds time) = 0;
    // Reads what arrives for a time, and on past it until what was sent has left.
    virtual LineRead collect(std::chrono::milliseconds time) = 0;
    // Reads until `expected` came (any letter case) or the time is up; everything read.
    virtual LineRead waitFor(const QByteArray &expected, std::chrono::milliseconds time) = 0;
    // A receive threshold above 0 set while it is 0 (receive events coming back): what the
    // download left in the receive buffer is taken away first; line ends alone are dropped, any
    // other text is shown, never typed. The threshold is set also when that was refused.
    virtual LineStatus switchLine(const LineSwitch &to) = 0;
    // Takes away what waits in the receive buffer, unshown; for a time above 0, reads away what
    // arrives within it as collect does.
    virtual LineRead drain(std::chrono::milliseconds time) = 0;
};

} // namespace rz
