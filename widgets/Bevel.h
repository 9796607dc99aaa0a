// A bevel: a raised or lowered frame, or only its bottom line, drawn around other controls.
#pragma once

#include <QWidget>

namespace mosaikon {

class Bevel : public QWidget {
    Q_OBJECT

public:
    enum class Shape { Box, Frame, BottomLine };
    enum class Style { Raised, Lowered };

    Bevel(Shape shape, Style style, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape shape_;
    Style style_;
};

} // namespace mosaikon
