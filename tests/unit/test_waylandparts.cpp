// SPDX-License-Identifier: MIT

// The pure parts of the Wayland backends: the virtual keyboard's keymap and its keys, sway's
// print-key bindings, the reading of sway's configuration for an F12 binding of the user's,
// and the framing of sway's IPC messages.

#include "platform/wayland/portalsessionstate.h"
#include "platform/wayland/swaybindings.h"
#include "platform/wayland/virtualkeymap.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace rz::wayland;

// Covers the helpers that need no compositor: keymap text, key lookup, sway binding commands,
// config scanning, IPC framing and portal session states.
class TestWaylandParts : public QObject
{
    Q_OBJECT
private slots:
    void keymapHoldsExactlyTheKeysWeType();
    void keysOfAKeystrokeCall_data();
    void keysOfAKeystrokeCall();
    void printKeyCombosLeaveOutAlt();
    void configBindsF12_data();
    void configBindsF12();
    void ipcFraming();
    void portalSessionTransitions_data();
    void portalSessionTransitions();
};

void TestWaylandParts::keymapHoldsExactlyTheKeysWeType()
{
    const QByteArray text = virtualKeymap().text;
    QVERIFY(!text.contains('\0'));
    // Each key once, each a symbol of its own at the first level (no modifier ever needed).
    const QRegularExpression symbol(QStringLiteral("key <(K\\d+)> \\{ \\[ (\\w+) \\] \\};"));
    QStringList symbols;
    QSet<QString> names;
    // Each match captures a key name (K plus digits) and the one symbol on its first level;
    // symbols must come in the listed order, fourteen in all.
    for (auto it = symbol.globalMatch(QString::fromLatin1(text)); it.hasNext();) {
        const auto match = it.next();
        symbols.append(match.captured(2));
        names.insert(match.captured(1));
    }
    QCOMPARE(symbols, (QStringList{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "minus",
                                   "period", "comma", "Return"}));
    // The names collapse into a set, so equal counts mean no key name is used twice.
    QCOMPARE(names.size(), symbols.size());
    // Every key name has a keycode, and the protocol's key is that keycode minus 8.
    for (const QString &name : names) {
        const QRegularExpression code(QStringLiteral("<%1> = (\\d+);").arg(name));
        QVERIFY2(code.match(QString::fromLatin1(text)).hasMatch(), qPrintable(name));
    }
    // keycodeOf finds the key name holding a symbol, then that name's keycode. For instance, if
    // <K5> holds 7 and <K5> = 20, keyFor('7') must return 12.
    const auto keycodeOf = [&](const QString &sym) {
        const QString name =
            QRegularExpression(QStringLiteral("key <(K\\d+)> \\{ \\[ %1 \\]").arg(sym))
                .match(QString::fromLatin1(text))
                .captured(1);
        return QRegularExpression(QStringLiteral("<%1> = (\\d+);").arg(name))
            .match(QString::fromLatin1(text))
            .captured(1)
            .toUInt();
    };
    QCOMPARE(VirtualKeymap::keyFor(QLatin1Char('7')).value() + 8, keycodeOf(QStringLiteral("7")));
    QCOMPARE(VirtualKeymap::keyFor(QLatin1Char(',')).value() + 8,
             keycodeOf(QStringLiteral("comma")));
    QCOMPARE(VirtualKeymap::enterKey() + 8, keycodeOf(QStringLiteral("Return")));
    // Keycodes below 8 do not exist in XKB.
    QVERIFY(text.contains("minimum = 8;"));
}

// A call is typable only as {ENTER}, in either case, or as a string made entirely of digits, '-',
// '.' and ','. The count is one key per character, so "-12,345" gives 7.
void TestWaylandParts::keysOfAKeystrokeCall_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("typable");
    QTest::addColumn<int>("count");
    QTest::newRow("Enter") << "{ENTER}" << true << 1;
    QTest::newRow("Enter in lower case") << "{enter}" << true << 1;
    QTest::newRow("another key name") << "{TAB}" << false << 0;
    QTest::newRow("a weight") << "-12,345" << true << 7;
    QTest::newRow("one digit") << "0" << true << 1;
    QTest::newRow("plus sign") << "+1" << false << 0;
    QTest::newRow("letter") << "g" << false << 0;
    QTest::newRow("blank") << " " << false << 0;
    // A one-character string holding U+0000, which must be refused rather than taken as the end.
    QTest::newRow("NUL") << QString(QChar(0)) << false << 0;
}

void TestWaylandParts::keysOfAKeystrokeCall()
{
    QFETCH(QString, keys);
    QFETCH(bool, typable);
    QFETCH(int, count);
    const auto codes = VirtualKeymap::keysFor(keys);
    QCOMPARE(codes.has_value(), typable);
    if (!typable)
        return;
    QCOMPARE(codes->size(), count);
    // Braced calls yield the single Enter key; otherwise the keys follow the characters in order.
    if (keys.startsWith(QLatin1Char('{')))
        QCOMPARE(codes->first(), VirtualKeymap::enterKey());
    else
        for (qsizetype i = 0; i < keys.size(); ++i)
            QCOMPARE(codes->at(i), VirtualKeymap::keyFor(keys.at(i)).value());
    // No character shares a key with another, nor with Return.
    QSet<quint32> all{VirtualKeymap::enterKey()};
    // The guard skips any NUL byte the loop meets, so only the thirteen characters are inserted.
    for (const char c : QByteArrayLiteral("0123456789-.,"))
        if (c)
            all.insert(VirtualKeymap::keyFor(QLatin1Char(c)).value());
    // Thirteen characters plus Return give 14 only if no two of them share a key.
    QCOMPARE(all.size(), 14);
}

void TestWaylandParts::printKeyCombosLeaveOutAlt()
{
    const QStringList combos = swayPrintKeyCombos();
    // Comparing against a set built from the same list proves the list holds no duplicates.
    QCOMPARE(QSet<QString>(combos.cbegin(), combos.cend()).size(), combos.size());
    // Each modifier and a combination of all of them must be present; Mod1 and Alt are then
    // checked to be absent everywhere.
    for (const char *combo : {"F12", "Shift+F12", "Control+F12", "Shift+Control+F12", "Mod4+F12",
                              "Mod2+F12", "Lock+F12", "Shift+Control+Mod4+Mod2+Lock+Mod5+F12"})
        QVERIFY2(combos.contains(QLatin1String(combo)), combo);
    for (const QString &combo : combos) {
        QVERIFY(combo.endsWith(QLatin1String("F12")));
        QVERIFY2(!combo.contains(QLatin1String("Mod1")) && !combo.contains(QLatin1String("Alt")),
                 qPrintable(combo));
    }
    // Bound and unbound alike, each to the one command the binding events are looked at for.
    const QStringList bind = swayBindCommands().split(QStringLiteral("; "));
    const QStringList unbind = swayUnbindCommands().split(QStringLiteral("; "));
    QCOMPARE(bind.size(), combos.size());
    QCOMPARE(unbind.size(), combos.size());
    QCOMPARE(bind.first(), QStringLiteral("bindsym F12 ") + swayPrintCommand());
    QCOMPARE(unbind.last(), QStringLiteral("unbindsym ") + combos.last());
    // sway's nop command does nothing itself, so a bound combo produces only the binding event.
    QVERIFY(swayPrintCommand().startsWith(QLatin1String("nop ")));
}

// The rows show the rules: case is ignored, options may precede the key, Alt or Mod1 bindings and
// $variables standing for Mod1 do not count, commented lines and F1 or F120 do not match, and
// bindings inside a mode block do not count while those after its closing brace do.
void TestWaylandParts::configBindsF12_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<bool>("binds");
    QTest::newRow("none") << "bindsym Mod4+Return exec foot\n" << false;
    QTest::newRow("plain F12") << "bindsym F12 exec grim\n" << true;
    QTest::newRow("with options") << "  bindsym --release --locked Shift+F12 exec x\n" << true;
    QTest::newRow("lower case") << "bindsym f12 exec x\n" << true;
    QTest::newRow("Alt only") << "bindsym Mod1+F12 exec x\nbindsym Alt+Shift+F12 exec y\n" << false;
    QTest::newRow("variable for Super") << "set $mod Mod4\nbindsym $mod+F12 exec x\n" << true;
    QTest::newRow("variable for Alt") << "set $mod Mod1\nbindsym $mod+F12 exec x\n" << false;
    // bindcode 96 counts as an F12 binding; bindcode 95 does not.
    QTest::newRow("keycode") << "bindcode 96 exec x\n" << true;
    QTest::newRow("other keycode") << "bindcode 95 exec x\n" << false;
    QTest::newRow("commented") << "# bindsym F12 exec x\n" << false;
    QTest::newRow("F1 and F120 are not F12") << "bindsym F1 exec x\nbindsym F120 exec y\n" << false;
    QTest::newRow("in another mode")
        << "mode \"resize\" {\n    bindsym F12 mode default\n}\nbindsym Return exec x\n"
        << false;
    QTest::newRow("after another mode")
        << "mode \"resize\" {\n    bindsym Left resize shrink\n}\nbindsym F12 exec x\n"
        << true;
    QTest::newRow("empty") << "" << false;
}

void TestWaylandParts::configBindsF12()
{
    QFETCH(QString, config);
    QFETCH(bool, binds);
    QCOMPARE(swayConfigBindsF12(config), binds);
}

void TestWaylandParts::ipcFraming()
{
    const QByteArray first = swayIpcMessage(9, "{}");
    QCOMPARE(first.left(6), QByteArray("i3-ipc"));
    // The i3 IPC header is the 6-byte magic plus 32-bit length and type fields, 14 bytes, so a
    // 2-byte payload makes 16.
    QCOMPARE(first.size(), 14 + 2);
    // Event types in i3 IPC carry the high bit, so this type checks that all 32 bits survive.
    const QByteArray second = swayIpcMessage(0x80000005, "{\"change\":\"run\"}");
    // Whole messages come off the front one at a time; a part waits for the rest.
    QByteArray buffer = first + second.left(10);
    quint32 type = 0;
    QByteArray payload;
    // A successful take removes that message's bytes from the front and fills type and payload.
    QVERIFY(takeSwayIpcMessage(buffer, &type, &payload));
    QCOMPARE(type, 9u);
    QCOMPARE(payload, QByteArray("{}"));
    // The 10 leftover bytes are not enough, so false is returned and they stay buffered.
    QVERIFY(!takeSwayIpcMessage(buffer, &type, &payload));
    buffer += second.mid(10);
    QVERIFY(takeSwayIpcMessage(buffer, &type, &payload));
    QCOMPARE(type, 0x80000005u);
    QCOMPARE(payload, QByteArray("{\"change\":\"run\"}"));
    // An empty buffer after two takes shows each take consumed exactly its own message's bytes.
    QVERIFY(buffer.isEmpty());
}

// All 25 ordered pairs of the five states become rows named like "Closed to Opening"; only the 11
// listed are expected to be allowed.
void TestWaylandParts::portalSessionTransitions_data()
{
    using S = PortalSessionState;
    QTest::addColumn<S>("from");
    QTest::addColumn<S>("to");
    QTest::addColumn<bool>("allowed");
    // Every pair: the allowed ones listed, all others refused.
    const QList<QPair<S, S>> allowed{
        {S::Closed, S::Opening}, {S::Closed, S::Failed},   {S::Closed, S::Closed},
        {S::Opening, S::Open},   {S::Opening, S::Refused}, {S::Opening, S::Failed},
        {S::Opening, S::Closed}, {S::Open, S::Failed},     {S::Open, S::Closed},
        {S::Refused, S::Closed}, {S::Failed, S::Closed},
    };
    const QList<S> all{S::Closed, S::Opening, S::Open, S::Refused, S::Failed};
    for (const S from : all) {
        for (const S to : all) {
            const QByteArray name =
                (portalSessionStateName(from) + QStringLiteral(" to ") + portalSessionStateName(to))
                    .toLatin1();
            QTest::newRow(name.constData()) << from << to << allowed.contains({from, to});
        }
    }
}

void TestWaylandParts::portalSessionTransitions()
{
    QFETCH(PortalSessionState, from);
    QFETCH(PortalSessionState, to);
    QFETCH(bool, allowed);
    QCOMPARE(portalSessionMayGo(from, to), allowed);
}

// No QApplication is created, as these checks need none.
QTEST_APPLESS_MAIN(TestWaylandParts)
#include "test_waylandparts.moc"
