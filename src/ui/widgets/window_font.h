#pragma once
// The face every fixed-layout window's controls are set in: their captions are padded for the
// windows' fixed positions, so they all share one face and size.

#include <QFont>
#include <QString>

namespace gr {

// Tahoma at 8 points (11 pixels), registered from the program's own fonts at start-up, or the
// closest sans-serif face installed.
QFont windowFont();

// Names a control and puts its top-left corner at (left, top) of its parent; returns it.
template <typename T>
T* place(T* widget, const char* name, int left, int top) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->move(left, top);
    return widget;
}

}  // namespace gr
