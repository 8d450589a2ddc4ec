// SPDX-License-Identifier: MIT

#include "core/option.h"

namespace rz {

Option::Option(bool checked, QObject *parent) : QObject(parent), m_checked(checked) {}

void Option::setChecked(bool checked)
{
    // Setting the mark it already has emits nothing.
    if (m_checked == checked)
        return;
    m_checked = checked;
    emit changed(m_checked);
}

bool Option::toggle()
{
    // The mark always differs here, so changed is emitted exactly once.
    setChecked(!m_checked);
    return m_checked;
}

} // namespace rz
