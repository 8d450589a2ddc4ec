// SPDX-License-Identifier: MIT

#include "core/responsetext.h"

#include <algorithm>

namespace rz {

ResponseText::ResponseText(QObject *parent) : QObject(parent) {}

void ResponseText::append(const QByteArray &piece)
{
    if (piece.isEmpty())
        return;
    const qsizetype from = m_bytes.size();
    m_bytes.append(piece);
    index(from);
    emit appended(from);
}

void ResponseText::replace(qsizetype from, qsizetype count, const QByteArray &with)
{
    from = std::clamp<qsizetype>(from, 0, m_bytes.size());
    count = std::clamp<qsizetype>(count, 0, m_bytes.size() - from);
    if (count == 0 && with.isEmpty())
        return;
    m_bytes.replace(from, count, with);
    // Lines that start at or before the edit keep their starts; the rest is indexed again. A CR
    // just before the first of them may now pair with an LF the edit brought.
    const auto first = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), from) - 1;
    m_lineStarts.erase(first + 1, m_lineStarts.end());
    const qsizetype start = *first;
    m_endsWithCr = start > 0 && m_bytes[start - 1] == '\r';
    index(start);
    emit edited(from);
}

void ResponseText::setText(const QByteArray &text)
{
    m_bytes = text;
    m_lineStarts.assign(1, 0);
    m_endsWithCr = false;
    index(0);
    emit reset();
}

void ResponseText::clear()
{
    setText(QByteArray());
}

QByteArray ResponseText::line(qsizetype line) const
{
    const qsizetype start = lineStart(line);
    qsizetype end = line + 1 < lineCount() ? lineStart(line + 1) : m_bytes.size();
    while (end > start && (m_bytes[end - 1] == '\n' || m_bytes[end - 1] == '\r'))
        --end;
    return m_bytes.mid(start, end - start);
}

void ResponseText::index(qsizetype from)
{
    const char *data = m_bytes.constData();
    const qsizetype size = m_bytes.size();
    for (qsizetype i = from; i < size; ++i) {
        const char c = data[i];
        if (c == '\n') {
            if (m_endsWithCr)
                m_lineStarts.back() = i + 1; // the LF of a CR LF pair
            else
                m_lineStarts.push_back(i + 1);
            m_endsWithCr = false;
        } else if (c == '\r') {
            m_lineStarts.push_back(i + 1);
            m_endsWithCr = true;
        } else {
            m_endsWithCr = false;
        }
    }
}

} // namespace rz
