/*
 * Replaces whatever the system clipboard holds with a deep copy of an image.
 */
#include "widgets/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace mosaikon {

void Clipboard::Assign(const QImage& image) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(image.copy());
}

} // namespace mosaikon
