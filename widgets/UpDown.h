// An up-down control: two arrow buttons stepping a 16-bit position between two bounds, with
// an edit as buddy whose text it keeps equal to the position.
#pragma once

#include <QToolButton>
#include <QWidget>

#include <cstdint>

class QLineEdit;

namespace mosaikon {

class UpDown : public QWidget {
    Q_OBJECT

public:
    explicit UpDown(Qt::Orientation orientation, QWidget* parent = nullptr);

    void SetBuddy(QLineEdit* buddy);
    QLineEdit* Buddy() const { return buddy_; }

    // The bounds are 16-bit values; the maximum may lie below the minimum, and the position
    // then runs between the two.
    void SetRange(int minimum, int maximum);
    int Minimum() const { return min_; }
    int Maximum() const { return max_; }

    int Position() const { return position_; }
    // Takes the value as a 16-bit number, keeps it within the bounds and writes it into the
    // buddy. Does not raise Click.
    void SetPosition(int value);

    // One step towards the maximum (the up or right arrow) or the minimum, then Click.
    void StepUp();
    void StepDown();
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

signals:
    // An arrow was clicked; the position has been updated.
    void Click();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int Clamp(int value) const;
    void Step(int towardsMaximum);

    Qt::Orientation orientation_;
    QToolButton* up_;
    QToolButton* down_;
    QLineEdit* buddy_ = nullptr;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
};

} // namespace mosaikon
