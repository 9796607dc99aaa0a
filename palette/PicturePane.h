// The windows' picture pane that holds a 32-bit picture (the input, work and output panes and
// the load dialog's), and the picture's Qt image.
#pragma once

#include "palette/Color.h"
#include "widgets/PictureBox.h"

#include <QImage>

namespace mosaikon {

// The scan-line pixels of a picture as an opaque Qt image (an independent copy).
QImage ToQImage(const Picture& picture);

class PicturePane : public PictureBox {
    Q_OBJECT

public:
    explicit PicturePane(QWidget* parent = nullptr) : PictureBox(parent) {}

    Picture& Bitmap() { return bitmap_; }
    const Picture& Bitmap() const { return bitmap_; }
    void SetBitmap(const Picture& picture);
    // A blank (white) bitmap of the pane's own size.
    void PrepareBlank();
    QImage Image() const override { return ToQImage(bitmap_); }

private:
    Picture bitmap_;
};

} // namespace mosaikon
