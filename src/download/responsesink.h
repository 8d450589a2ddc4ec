// SPDX-License-Identifier: MIT

#pragma once

#include "core/responsetext.h"

#include <QByteArray>

namespace rz {

// Where a download shows its own lines among what the balance answered: the response pane.
class ResponseSink
{
public:
    virtual ~ResponseSink() = default;
    // Empties it; its count and caption stay.
    virtual void clear() = 0;
    virtual void append(const QByteArray &text) = 0;
};

// The response pane's text as the sink.
class ResponseTextSink : public ResponseSink
{
public:
    explicit ResponseTextSink(ResponseText &text) : m_text(text) {}
    void clear() override { m_text.clear(); }
    void append(const QByteArray &text) override { m_text.append(text); }

private:
    ResponseText &m_text;
};

} // namespace rz
