// SPDX-License-Identifier: MIT

#pragma once

#include <QRect>
#include <QWidget>
#include <cmath>

// Dialog layouts are drawn in twips (1/1440 inch); these turn them into pixels of the screen the
// widget is on.
namespace rz::twips {

inline constexpr double kPerInch = 1440.0;

inline int toPixels(const QWidget &widget, double twips)
{
    return static_cast<int>(std::lround(twips * widget.logicalDpiX() / kPerInch));
}

inline QSize size(const QWidget &widget, double width, double height)
{
    return {toPixels(widget, width), toPixels(widget, height)};
}

// Places a widget inside its parent: left, top, width, height in twips.
inline void place(QWidget *widget, double left, double top, double width, double height)
{
    widget->setGeometry(toPixels(*widget, left), toPixels(*widget, top), toPixels(*widget, width),
                        toPixels(*widget, height));
}

} // namespace rz::twips
