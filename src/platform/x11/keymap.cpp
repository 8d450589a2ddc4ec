// SPDX-License-Identifier: MIT

#include "platform/x11/keymap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace rz::x11 {

bool KeyMap::read(Display *display)
{
    XkbDescPtr xkb =
        XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd);
    if (!xkb)
        return false;
    m_keys.clear();
    m_spare.clear();
    m_shiftKey = 0;
    m_level3Key = 0;
    m_level3Mods = 0;
    for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code; ++keycode) {
        const int groups = XkbKeyNumGroups(xkb, keycode);
        if (groups == 0) {
            m_spare.append(keycode);
            continue;
        }
        Key key;
        key.keycode = keycode;
        const unsigned char groupInfo = XkbKeyGroupInfo(xkb, keycode);
        key.groupRule = XkbOutOfRangeGroupAction(groupInfo);
        key.redirectGroup = XkbOutOfRangeGroupNumber(groupInfo);
        for (int g = 0; g < groups; ++g) {
            const XkbKeyTypePtr type = XkbKeyKeyType(xkb, keycode, g);
            Group group;
            group.typeMask = type->mods.mask;
            for (int i = 0; i < type->map_count; ++i) {
                if (type->map[i].active)
                    group.levels.append({type->map[i].mods.mask, type->map[i].level});
            }
            const int width = XkbKeyGroupWidth(xkb, keycode, g);
            for (int level = 0; level < width; ++level)
                group.syms.append(XkbKeySymEntry(xkb, keycode, level, g));
            key.groups.append(group);
        }
        const unsigned mods = xkb->map->modmap ? xkb->map->modmap[keycode] : 0;
        const unsigned long base = key.groups.first().syms.value(0, NoSymbol);
        if (!m_shiftKey && (mods & ShiftMask) && (base == XK_Shift_L || base == XK_Shift_R))
            m_shiftKey = keycode;
        if (!m_level3Key && mods && base == XK_ISO_Level3_Shift) {
            m_level3Key = keycode;
            m_level3Mods = mods;
        }
        m_keys.append(key);
    }
    XkbFreeKeyboard(xkb, 0, True);

    XkbStateRec state;
    if (XkbGetState(display, XkbUseCoreKbd, &state) == Success) {
        m_group = state.group;
        m_lockedMods = state.locked_mods;
    }
    rebuild();
    return true;
}

void KeyMap::setState(int group, unsigned lockedMods)
{
    if (group == m_group && lockedMods == m_lockedMods)
        return;
    m_group = group;
    m_lockedMods = lockedMods;
    rebuild();
}

int KeyMap::keyGroup(const Key &key) const
{
    const int groups = key.groups.size();
    if (m_group >= 0 && m_group < groups)
        return m_group;
    switch (key.groupRule) {
    case XkbClampIntoRange:
        return groups - 1;
    case XkbRedirectIntoRange:
        return key.redirectGroup < groups ? key.redirectGroup : 0;
    default:
        return (m_group % groups + groups) % groups;
    }
}

void KeyMap::rebuild()
{
    // Fewest modifiers first, so that '1' on a US layout never comes with Shift held.
    QVector<unsigned> combinations{0};
    if (m_shiftKey)
        combinations.append(ShiftMask);
    if (m_level3Key) {
        combinations.append(m_level3Mods);
        if (m_shiftKey)
            combinations.append(m_level3Mods | ShiftMask);
    }
    m_table.clear();
    for (const unsigned mods : combinations) {
        for (const Key &key : m_keys) {
            const Group &group = key.groups[keyGroup(key)];
            // The level the server will pick: the key type's entry for the modifiers in force.
            const unsigned effective = (mods | m_lockedMods) & group.typeMask;
            int level = 0;
            for (const Level &entry : group.levels) {
                if (entry.mods == effective) {
                    level = entry.level;
                    break;
                }
            }
            if (level >= group.syms.size())
                continue;
            const unsigned long sym = group.syms[level];
            if (sym != NoSymbol && !m_table.contains(sym))
                m_table.insert(sym, {key.keycode, mods});
        }
    }
}

std::optional<KeyStroke> KeyMap::find(unsigned long keysym) const
{
    const auto it = m_table.constFind(keysym);
    if (it == m_table.constEnd())
        return std::nullopt;
    return *it;
}

QVector<unsigned> KeyMap::modifierKeys(unsigned mods) const
{
    QVector<unsigned> keys;
    if ((mods & ShiftMask) && m_shiftKey)
        keys.append(m_shiftKey);
    if (m_level3Mods && (mods & m_level3Mods) == m_level3Mods)
        keys.append(m_level3Key);
    return keys;
}

} // namespace rz::x11
