// SPDX-License-Identifier: MIT

#pragma once

#include <QHash>
#include <QVector>
#include <optional>

struct _XDisplay;

namespace rz::x11 {

// A key to press, with the modifiers to hold while it goes down.
struct KeyStroke
{
    unsigned keycode = 0;
    unsigned mods = 0; // X modifier mask
};

// The keyboard layout in force, as the X server's keyboard extension describes it: which key and
// level gives a key symbol in the current group, with the locked modifiers (Caps Lock, Num Lock)
// taken into account.
class KeyMap
{
public:
    // Reads the layout and the keyboard state from the server; false when it has no keyboard
    // extension to ask.
    bool read(_XDisplay *display);
    // Takes a new group and set of locked modifiers without asking the server.
    void setState(int group, unsigned lockedMods);

    // The stroke that types the key symbol, needing as few modifiers as possible; none when the
    // layout has no such symbol within reach of Shift and AltGr.
    std::optional<KeyStroke> find(unsigned long keysym) const;
    // The keys that set these modifiers, in the order to press them.
    QVector<unsigned> modifierKeys(unsigned mods) const;
    // Keys that exist but carry no symbol: free to borrow for a symbol the layout lacks.
    QVector<unsigned> spareKeycodes() const { return m_spare; }

private:
    struct Level
    {
        unsigned mods; // the key type's modifier combination for the level
        int level;
    };
    struct Group
    {
        unsigned typeMask; // modifiers the key type looks at
        QVector<Level> levels;
        QVector<unsigned long> syms; // by level
    };
    struct Key
    {
        unsigned keycode;
        int groupRule; // how a group beyond the key's groups folds back (wrap, clamp, redirect)
        int redirectGroup;
        QVector<Group> groups;
    };

    void rebuild();
    int keyGroup(const Key &key) const;

    QVector<Key> m_keys;
    QVector<unsigned> m_spare;
    unsigned m_shiftKey = 0;  // a key that sets Shift
    unsigned m_level3Key = 0; // a key that selects the third level (AltGr)
    unsigned m_level3Mods = 0;
    int m_group = 0;
    unsigned m_lockedMods = 0;
    QHash<unsigned long, KeyStroke> m_table; // for the current group and locked modifiers
};

} // namespace rz::x11
