// The program's own small pictures (icons) from its compiled-in resources, decoded by the
// image kit: Qt's image reader would first look through every image-format plug-in
// installed, which costs the start a few milliseconds.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace mosaikon {

// The PNG picture at a resource path (":/..."), with its transparency; a null image when
// the resource is missing or not a PNG picture.
QImage ResourceImage(const QString& path);
QIcon ResourceIcon(const QString& path);

} // namespace mosaikon
