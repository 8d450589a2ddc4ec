// SPDX-License-Identifier: MIT

#include "settings/settingsstore.h"

namespace rz {

namespace {
QString keyPath(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}
} // namespace

QtSettingsStore::QtSettingsStore()
    // The native format is the registry on Windows and an INI file ending in .conf under
    // $XDG_CONFIG_HOME elsewhere.
    : m_settings(QSettings::NativeFormat, QSettings::UserScope, kApplication, kApplication)
{
}

QString QtSettingsStore::read(const QString &section, const QString &key, const QString &def) const
{
    const QVariant value = m_settings.value(keyPath(section, key));
    if (!value.isValid())
        return def;
    // A value the INI reader took for a list ("9600,E,7,1" unquoted) is joined back.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

void QtSettingsStore::write(const QString &section, const QString &key, const QString &text)
{
    m_settings.setValue(keyPath(section, key), text);
    m_settings.sync();
}

} // namespace rz
