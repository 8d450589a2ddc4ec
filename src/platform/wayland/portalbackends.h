// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace rz {
class Clock;
class KeystrokeOutput;
class PrintKeyCatcher;
} // namespace rz

namespace rz::wayland {

// Where the desktop portal's restore token is kept between runs (the per-user settings store);
// empty functions keep nothing.
struct PortalTokenStore
{
    std::function<QString()> load;
    std::function<void(const QString &)> save;
};

// Typing through the desktop portal's RemoteDesktop interface (GNOME, KDE). Never null: where the
// portal cannot type, available() is false and reason() names the desktop and what to do. With
// askNow the desktop is asked as soon as the event loop runs; otherwise at the first retry(),
// when typing is switched on. The clock keeps the time limits of the desktop's answers.
std::unique_ptr<KeystrokeOutput> makePortalKeystrokeOutput(PortalTokenStore tokens, Clock &clock,
                                                           bool askNow = true);

// The print key through the desktop portal's GlobalShortcuts interface. Never null: install()
// gives Pending and later, to the settled handler, Installed or Failed with a reason where the
// desktop does not offer it (Failed at once without a session bus).
std::unique_ptr<PrintKeyCatcher> makePortalPrintKeyCatcher(Clock &clock);

} // namespace rz::wayland
