// A track bar: a slider whose Change event runs whenever its position changes, whether the
// user or the program moved it.
#pragma once

#include <QSlider>

namespace mosaikon {

class TrackBar : public QSlider {
    Q_OBJECT

public:
    // Vertical: the minimum at the top, the maximum at the bottom, ticks on the left.
    explicit TrackBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    int Position() const { return value(); }
    // Kept within the minimum and maximum; Change runs at once if the position changes.
    void SetPosition(int position) { setValue(position); }

signals:
    void Change();
};

} // namespace mosaikon
