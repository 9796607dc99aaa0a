/*
 * Sets up a slider by orientation and passes its value changes on as Change.
 */
#include "widgets/TrackBar.h"

namespace mosaikon {

TrackBar::TrackBar(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
    if (orientation == Qt::Vertical) {
        setInvertedAppearance(true);
        // Keeps keys and wheel in step with the flipped direction.
        setInvertedControls(true);
        setTickPosition(QSlider::TicksLeft);
    } else {
        setTickPosition(QSlider::TicksBelow);
    }
    connect(this, &QSlider::valueChanged, this, [this] { emit Change(); });
}

} // namespace mosaikon
