// The clipboard object through which the windows put pictures on the system clipboard.
#pragma once

#include <QImage>

namespace mosaikon {

class Clipboard {
public:
    // Empties the clipboard and puts a copy of the picture on it as an image.
    void Assign(const QImage& image);
};

} // namespace mosaikon
