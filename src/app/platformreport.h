// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace rz {

struct Backends;
class PrintKey;

// Which backend types and which catches F12, or why not: a line each, said once on the error
// channel as soon as it is known, and kept up to date in the About box's note. Where a desktop is
// still being asked (the portal's dialog, its global shortcuts), its line comes when it answers;
// the program runs meanwhile.
class PlatformReport : public QObject
{
    Q_OBJECT
public:
    // writeLine: one line of the error channel (none for a run without anybody to read it);
    // setNote: the About box's note, both lines.
    PlatformReport(Backends &backends, PrintKey &printKey,
                   std::function<void(const QString &)> writeLine,
                   std::function<void(const QString &)> setNote);

    // After start-up has installed the print key: says what is known, and listens for the rest.
    void start();

    QString typingLine() const;
    QString printKeyLine() const;

private:
    void refresh();

    Backends &m_backends;
    PrintKey &m_printKey;
    std::function<void(const QString &)> m_writeLine;
    std::function<void(const QString &)> m_setNote;
    bool m_typingTold = false;
    bool m_printKeyTold = false;
};

} // namespace rz
