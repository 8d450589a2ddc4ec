// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QObject>
#include <vector>

namespace rz {

// The text received from the balance, kept exactly as its bytes (byte b is Latin-1 character b),
// with an index of where its lines start so that a view can show any part of it at once.
// CR LF, a lone CR and a lone LF each end a line. Appending costs what the piece costs.
class ResponseText : public QObject
{
    Q_OBJECT
public:
    explicit ResponseText(QObject *parent = nullptr);

    const QByteArray &bytes() const { return m_bytes; }
    qsizetype size() const { return m_bytes.size(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }

    void append(const QByteArray &piece);
    // The user's edit: count bytes from offset `from` give way to `with`. The line index is
    // rebuilt from the line the edit starts in, so an edit near the end costs what it touches.
    void replace(qsizetype from, qsizetype count, const QByteArray &with);
    void setText(const QByteArray &text);
    void clear();

    // Lines, as they would show in a text box; there is always at least one (possibly empty).
    qsizetype lineCount() const { return static_cast<qsizetype>(m_lineStarts.size()); }
    qsizetype lineStart(qsizetype line) const { return m_lineStarts[static_cast<size_t>(line)]; }
    // The bytes of a line without its line end.
    QByteArray line(qsizetype line) const;

signals:
    // Bytes from offset `from` to the end are new.
    void appended(qsizetype from);
    // The whole text was replaced (cleared or set).
    void reset();
    // The user edited the text from offset `from` on.
    void edited(qsizetype from);

private:
    void index(qsizetype from);

    QByteArray m_bytes;
    std::vector<qsizetype> m_lineStarts{0};
    bool m_endsWithCr = false;
};

} // namespace rz
