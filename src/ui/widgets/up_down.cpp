/*
 * Two arrow buttons step a position that moveTo() keeps inside the range. Arrows, range changes
 * and setPosition() all pass through moveTo(), which alone emits positionChanged().
 */
#include "ui/widgets/up_down.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <algorithm>

namespace gr {

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent), left_(new QToolButton(this)), right_(new QToolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    left_->setArrowType(Qt::LeftArrow);
    right_->setArrowType(Qt::RightArrow);
    for (QToolButton* arrow : {left_, right_}) {
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        arrow->setFocusPolicy(Qt::NoFocus);
        // Holding an arrow down steps on, as a spin control does.
        arrow->setAutoRepeat(true);
        layout->addWidget(arrow);
    }
    connect(left_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(right_, &QToolButton::clicked, this, [this] { step(1); });
}

void TUpDown::setRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    // Position 80 under a new range 0 to 50 becomes 50 and is announced.
    moveTo(position_);
}

void TUpDown::setPosition(int position) {
    moveTo(position);
}

void TUpDown::step(int delta) {
    // positionChanged(), if due, comes before clicked().
    moveTo(position_ + delta);
    emit clicked();
}

void TUpDown::moveTo(int position) {
    // Needs minimum_ <= maximum_, as std::clamp requires.
    const int clamped = std::clamp(position, minimum_, maximum_);
    if (clamped == position_) return;
    // Stored before the signal, so handlers calling position() read the new value.
    position_ = clamped;
    emit positionChanged(position_);
}

}  // namespace gr
