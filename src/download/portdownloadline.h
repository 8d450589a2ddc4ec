// SPDX-License-Identifier: MIT

#pragma once

#include "download/downloadline.h"

namespace rz {

class Line;
class ResponseSink;

// The download's line in the program: the serial line's waits and sends. A refusal of the port
// comes back as the status, with the port's reason. What the download left unread when receive
// events come back goes to the response sink.
class PortDownloadLine : public DownloadLine
{
public:
    PortDownloadLine(Line &line, ResponseSink &response) : m_line(line), m_response(response) {}

    bool open() override;
    LineStatus send(const QByteArray &bytes, Trace trace) override;
    LineStatus pause(std::chrono::milliseconds time) override;
    LineRead collect(std::chrono::milliseconds time) override;
    LineRead waitFor(const QByteArray &expected, std::chrono::milliseconds time) override;
    LineStatus switchLine(const LineSwitch &to) override;
    LineRead drain(std::chrono::milliseconds time) override;

private:
    // Takes away the download's leftover input before receive events come back.
    void takeLeftover();

    Line &m_line;
    ResponseSink &m_response;
};

} // namespace rz
