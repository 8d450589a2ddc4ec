// SPDX-License-Identifier: MIT

#include "app/platformreport.h"

#include "core/keystrokeoutput.h"
#include "platform/backends.h"
#include "platform/printkey.h"
#include "platform/printkeycatcher.h"

namespace rz {

PlatformReport::PlatformReport(Backends &backends, PrintKey &printKey,
                               std::function<void(const QString &)> writeLine,
                               std::function<void(const QString &)> setNote)
    : m_backends(backends), m_printKey(printKey), m_writeLine(std::move(writeLine)),
      m_setNote(std::move(setNote))
{
}

void PlatformReport::start()
{
    // The keystroke backend's settle and the print key's installSettled both run refresh again, so
    // a line held back while the desktop was being asked is told once it answers; the call at the
    // end tells at once what is known already.
    m_backends.keystrokes->setSettledHandler([this] { refresh(); });
    connect(&m_printKey, &PrintKey::installSettled, this, [this] { refresh(); });
    refresh();
}

QString PlatformReport::typingLine() const
{
    const KeystrokeOutput &keys = *m_backends.keystrokes;
    return keys.available() ? QStringLiteral("Typing: through %1.").arg(m_backends.typingBy)
                            : QStringLiteral("Typing: off: %1").arg(keys.reason());
}

QString PlatformReport::printKeyLine() const
{
    // The cases go in order: installed and Pending says the desktop is being asked, installed and
    // Installed says caught, installed with any other result or Taken gives the catcher's reason,
    // and anything else is the off line.
    const PrintKeyCatcher::Result result = m_printKey.lastResult();
    if (m_printKey.installed && result == PrintKeyCatcher::Result::Pending)
        return QStringLiteral("F12: the desktop is being asked to let %1 catch it.")
            .arg(m_backends.printKeyBy);
    if (m_printKey.installed && result == PrintKeyCatcher::Result::Installed)
        return QStringLiteral("F12: caught through %1.").arg(m_backends.printKeyBy);
    if (m_printKey.installed || result == PrintKeyCatcher::Result::Taken)
        return QStringLiteral("F12: not caught: %1").arg(m_backends.printKeyCatcher->reason());
    return QStringLiteral("F12: not caught while F12 for Print is off (%1 would catch it).")
        .arg(m_backends.printKeyBy);
}

void PlatformReport::refresh()
{
    // Both lines are built on every refresh, so the note always shows the current pair, even after
    // each has been written once.
    const QString typing = typingLine();
    const QString printKey = printKeyLine();
    // Each line once, when it says how it is, not while the desktop is being asked.
    if (!m_typingTold && !m_backends.keystrokes->settling()) {
        // The flag is set before writing, so each line is told at most once, also when there is no
        // writeLine.
        m_typingTold = true;
        if (m_writeLine)
            m_writeLine(typing);
    }
    // A pending result only holds the F12 line back while the hook is installed; with it off, the
    // line is told at the first refresh.
    const bool printKeyPending =
        m_printKey.installed && m_printKey.lastResult() == PrintKeyCatcher::Result::Pending;
    if (!m_printKeyTold && !printKeyPending) {
        m_printKeyTold = true;
        if (m_writeLine)
            m_writeLine(printKey);
    }
    if (m_setNote)
        m_setNote(typing + QLatin1Char('\n') + printKey);
}

} // namespace rz
