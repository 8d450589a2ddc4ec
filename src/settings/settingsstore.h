// SPDX-License-Identifier: MIT

#pragma once

#include "core/application.h"

#include <QSettings>
#include <QString>

namespace rz {

// The per-user store of named texts that survive between runs.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;
    // The stored text, or def when the key is absent.
    virtual QString read(const QString &section, const QString &key, const QString &def) const = 0;
    virtual void write(const QString &section, const QString &key, const QString &text) = 0;
};

inline const QString kSectionProperties = QStringLiteral("Properties");
inline const QString kSectionPorts = QStringLiteral("Ports");

// The user's store: on Linux the INI file $XDG_CONFIG_HOME/Rerezer/Rerezer.conf, on Windows the
// user's registry branch.
class QtSettingsStore : public SettingsStore
{
public:
    QtSettingsStore();
    QString read(const QString &section, const QString &key, const QString &def) const override;
    void write(const QString &section, const QString &key, const QString &text) override;

    QString location() const { return m_settings.fileName(); }

private:
    mutable QSettings m_settings;
};

} // namespace rz
