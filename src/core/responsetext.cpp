#include "core/responsetext.h"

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
