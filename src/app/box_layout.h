#pragma once

#include <QBoxLayout>

class QWidget;

namespace quillmere {

// A layout of `container` in `direction`, with `padding` pixels inside its
// edges and no room between its items: the room around each item is its own.
QBoxLayout& new_layout(QWidget& container, QBoxLayout::Direction direction, int padding);

// Puts `widget` into `layout` with empty space around it, as the window's
// design gives it: left, top, right and bottom in pixels.
void place(QBoxLayout& layout, QWidget& widget, int left, int top, int right, int bottom, int stretch = 0,
           Qt::Alignment alignment = {});

}  // namespace quillmere
