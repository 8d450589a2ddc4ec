// SPDX-License-Identifier: MIT

#pragma once

#include "core/messageboxes.h"

class QWidget;

namespace rz {

// Modal message boxes (events are handled while a box is open), and boxes that do not wait.
class QtMessageBoxes : public MessageBoxes
{
public:
    explicit QtMessageBoxes(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }
    Answer show(const QString &text, const QString &title, Icon icon, Buttons buttons) override;
    void notify(const QString &text, const QString &title, Icon icon) override;

private:
    QWidget *m_parent;
};

} // namespace rz
