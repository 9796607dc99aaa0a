/*
 * Turns arrow clicks into position changes. StepUp and StepDown go through Step to SetPosition,
 * which narrows, clamps and stores the value and writes it to the buddy. Step alone emits Click,
 * so positions set by the program stay silent.
 */
#include "widgets/UpDown.h"

#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace mosaikon {

UpDown::UpDown(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), orientation_(orientation), up_(new QToolButton(this)),
      down_(new QToolButton(this)) {
    const bool vertical = orientation == Qt::Vertical;
    up_->setArrowType(vertical ? Qt::UpArrow : Qt::RightArrow);
    down_->setArrowType(vertical ? Qt::DownArrow : Qt::LeftArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        // A click on an arrow leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(up_, &QToolButton::clicked, this, &UpDown::StepUp);
    connect(down_, &QToolButton::clicked, this, &UpDown::StepDown);
}

void UpDown::SetBuddy(QLineEdit* buddy) {
    buddy_ = buddy;
    if (buddy_)
        buddy_->setText(QString::number(position_));
}

void UpDown::SetRange(int minimum, int maximum) {
    min_ = static_cast<std::int16_t>(minimum);
    max_ = static_cast<std::int16_t>(maximum);
    // Pulls the old position into the new bounds and refreshes the buddy.
    SetPosition(position_);
}

int UpDown::Clamp(int value) const {
    // std::clamp needs its low bound first, and min_ may be the larger one.
    return std::clamp(value, std::min(min_, max_), std::max(min_, max_));
}

void UpDown::SetPosition(int value) {
    position_ = Clamp(static_cast<std::int16_t>(value));
    if (buddy_)
        buddy_->setText(QString::number(position_));
}

void UpDown::Step(int towardsMaximum) {
    // With bounds 10 and 0, StepUp from 4 gives 3, towards the maximum.
    const int direction = max_ >= min_ ? 1 : -1;
    SetPosition(position_ + towardsMaximum * direction);
    emit Click();
}

void UpDown::StepUp() {
    Step(1);
}
void UpDown::StepDown() {
    Step(-1);
}

void UpDown::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (orientation_ == Qt::Vertical) {
        const int h = height() / 2;
        up_->setGeometry(0, 0, width(), h);
        // The second button takes the odd pixel: height 21 splits into 10 and 11.
        down_->setGeometry(0, h, width(), height() - h);
    } else {
        const int w = width() / 2;
        down_->setGeometry(0, 0, w, height());
        up_->setGeometry(w, 0, width() - w, height());
    }
}

} // namespace mosaikon
