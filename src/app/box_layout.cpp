#include "app/box_layout.h"

#include <QWidget>

namespace quillmere {

QBoxLayout& new_layout(QWidget& container, QBoxLayout::Direction direction, int padding) {
    auto* layout = new QBoxLayout(direction, &container);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(0);
    return *layout;
}

void place(QBoxLayout& layout, QWidget& widget, int left, int top, int right, int bottom, int stretch,
           Qt::Alignment alignment) {
    auto* padding = new QVBoxLayout;
    padding->setContentsMargins(left, top, right, bottom);
    padding->setSpacing(0);
    padding->addWidget(&widget, 0, alignment);
    layout.addLayout(padding, stretch);
}

}  // namespace quillmere
