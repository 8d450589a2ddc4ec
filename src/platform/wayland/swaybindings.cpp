// SPDX-License-Identifier: MIT

#include "platform/wayland/swaybindings.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>

namespace rz::wayland {

namespace {
const QByteArray kIpcMagic = QByteArrayLiteral("i3-ipc");
constexpr qsizetype kIpcHeaderSize = 14; // magic, length, type
// Shift, Control, Super, and the locks and level-3 shift that may be on while F12 is pressed.
const QStringList kModifiers = {QStringLiteral("Shift"), QStringLiteral("Control"),
                                QStringLiteral("Mod4"),  QStringLiteral("Mod2"),
                                QStringLiteral("Lock"),  QStringLiteral("Mod5")};

bool isAlt(const QString &modifier)
{
    return modifier.compare(QLatin1String("Mod1"), Qt::CaseInsensitive) == 0 ||
           modifier.compare(QLatin1String("Alt"), Qt::CaseInsensitive) == 0;
}

// sway's keycode of F12 (the XKB keycode, as bindcode takes it).
const QString kF12Keycode = QStringLiteral("96");
} // namespace

QStringList swayPrintKeyCombos()
{
    QStringList combos;
    const int count = int(kModifiers.size());
    for (int mask = 0; mask < (1 << count); ++mask) {
        QStringList parts;
        for (int i = 0; i < count; ++i)
            if (mask & (1 << i))
                parts.append(kModifiers.at(i));
        parts.append(QStringLiteral("F12"));
        combos.append(parts.join(QLatin1Char('+')));
    }
    return combos;
}

QString swayPrintCommand()
{
    return QStringLiteral("nop rerezer-print");
}

QString swayBindCommands()
{
    QStringList commands;
    for (const QString &combo : swayPrintKeyCombos())
        commands.append(QStringLiteral("bindsym %1 %2").arg(combo, swayPrintCommand()));
    return commands.join(QStringLiteral("; "));
}

QString swayUnbindCommands()
{
    QStringList commands;
    for (const QString &combo : swayPrintKeyCombos())
        commands.append(QStringLiteral("unbindsym ") + combo);
    return commands.join(QStringLiteral("; "));
}

bool swayConfigBindsF12(const QString &config)
{
    QHash<QString, QString> variables;
    int modeDepth = 0; // inside a "mode" block: not the bindings in force
    int depth = 0;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (QString line : config.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList words = line.split(blanks, Qt::SkipEmptyParts);
        const QString first = words.first();
        if (first == QLatin1String("}")) {
            if (modeDepth > 0 && modeDepth == depth)
                modeDepth = 0;
            depth = qMax(0, depth - 1);
            continue;
        }
        if (line.endsWith(QLatin1Char('{'))) {
            ++depth;
            if (first == QLatin1String("mode"))
                modeDepth = depth;
            continue;
        }
        if (first == QLatin1String("set") && words.size() >= 3 &&
            words.at(1).startsWith(QLatin1Char('$'))) {
            variables.insert(words.at(1), words.at(2));
            continue;
        }
        const bool sym = first == QLatin1String("bindsym");
        const bool code = first == QLatin1String("bindcode");
        if ((!sym && !code) || modeDepth > 0)
            continue;
        words.removeFirst();
        while (!words.isEmpty() && words.first().startsWith(QLatin1String("--")))
            words.removeFirst();
        if (words.isEmpty())
            continue;
        QStringList parts = words.first().split(QLatin1Char('+'));
        for (QString &part : parts)
            part = variables.value(part, part);
        // A variable may itself hold several modifiers.
        parts = parts.join(QLatin1Char('+')).split(QLatin1Char('+'));
        const QString key = parts.takeLast();
        const bool f12 =
            sym ? key.compare(QLatin1String("F12"), Qt::CaseInsensitive) == 0 : key == kF12Keycode;
        if (f12 && std::none_of(parts.cbegin(), parts.cend(), isAlt))
            return true;
    }
    return false;
}

QByteArray swayIpcMessage(quint32 type, const QByteArray &payload)
{
    QByteArray message = kIpcMagic;
    const quint32 length = quint32(payload.size());
    message.append(reinterpret_cast<const char *>(&length), sizeof length);
    message.append(reinterpret_cast<const char *>(&type), sizeof type);
    message.append(payload);
    return message;
}

bool takeSwayIpcMessage(QByteArray &buffer, quint32 *type, QByteArray *payload)
{
    if (buffer.size() < kIpcHeaderSize)
        return false;
    quint32 length = 0;
    std::memcpy(&length, buffer.constData() + kIpcMagic.size(), sizeof length);
    if (buffer.size() - kIpcHeaderSize < qsizetype(length))
        return false;
    std::memcpy(type, buffer.constData() + kIpcMagic.size() + sizeof length, sizeof *type);
    *payload = buffer.mid(kIpcHeaderSize, qsizetype(length));
    buffer.remove(0, kIpcHeaderSize + qsizetype(length));
    return true;
}

} // namespace rz::wayland
