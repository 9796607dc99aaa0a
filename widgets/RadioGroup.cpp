/*
 * Keeps one selected index over a column of radio buttons and makes the buttons follow it. User
 * clicks and calls from code both go through SetItemIndex, which stores the index, brings the
 * buttons in line and then emits Click. The rows are laid out again when the size, font or reading
 * direction changes.
 */
#include "widgets/RadioGroup.h"

#include <QEvent>
#include <QRadioButton>

#include <algorithm>

namespace mosaikon {

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent) {
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        // The group keeps the one selection itself, so that "nothing selected" exists and a
        // click on the selected item changes nothing.
        button->setAutoExclusive(false);
        connect(button, &QRadioButton::clicked, this, [this, i] { ButtonClicked(i); });
        buttons_.push_back(button);
    }
    SyncButtons();
}

void RadioGroup::SetItemIndex(int index) {
    // Indexes out of range clear the selection: with 3 items, 3 and -2 both become -1.
    if (index < -1 || index >= Count())
        index = -1;
    if (index == itemIndex_) {
        // A click on the selected item has just unchecked its button; this checks it again,
        // without a Click.
        SyncButtons();
        return;
    }
    itemIndex_ = index;
    SyncButtons();
    emit Click();
}

void RadioGroup::SetRightToLeft(bool rightToLeft) {
    setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    setAlignment(rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    ArrangeButtons();
}

void RadioGroup::ButtonClicked(int index) {
    SetItemIndex(index);
    // Read again after SetItemIndex, because a slot on Click may have changed or cleared the
    // selection.
    if (itemIndex_ >= 0)
        buttons_[static_cast<std::size_t>(itemIndex_)]->setFocus(Qt::MouseFocusReason);
}

void RadioGroup::SyncButtons() {
    for (int i = 0; i < Count(); ++i) {
        QRadioButton* button = buttons_[static_cast<std::size_t>(i)];
        const bool checked = i == itemIndex_;
        if (button->isChecked() != checked) {
            // The earlier blocking state is put back, so a button that was already blocked stays
            // so.
            const bool blocked = button->blockSignals(true);
            button->setChecked(checked);
            button->blockSignals(blocked);
        }
    }
}

void RadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    ArrangeButtons();
}

void RadioGroup::changeEvent(QEvent* event) {
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        ArrangeButtons();
}

void RadioGroup::ArrangeButtons() {
    if (buttons_.empty())
        return;
    // The items share the room below the caption in equal rows, one column.
    const int top = fontMetrics().height() + 1;
    const int bottom = height() - 3;
    const int n = Count();
    // With height 100, font height 15 and 3 items, (97 - 16) / 3 gives rows of 27 at 16, 43 and
    // 70. The early return for no buttons keeps this from dividing by zero.
    const int rowHeight = std::max(1, (bottom - top) / n);
    const int left = 4;
    const int width = std::max(1, this->width() - 2 * left);
    for (int i = 0; i < n; ++i) {
        buttons_[static_cast<std::size_t>(i)]->setGeometry(left, top + i * rowHeight, width,
                                                           rowHeight);
    }
}

} // namespace mosaikon
