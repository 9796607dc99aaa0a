// The two lists of the colour panel: the colour list with its swatches and the owner-drawn
// list of pixel counts, both with rows of a fixed height.
#pragma once

#include <QImage>
#include <QListWidget>

#include <vector>

namespace mosaikon {

// A 13 x 13 swatch: the colour (given as $00BBGGRR) in the 9 x 9 square from (2, 2) to
// (11, 11), right and bottom excluded, inside a white frame two pixels wide.
constexpr int kSwatchSize = 13;
QImage MakeSwatch(std::uint32_t color);

// A read-only list of captions with small images, one column, no border. Each row shows its
// swatch two pixels from the left and the caption three pixels after it.
class ColorList : public QListWidget {
    Q_OBJECT

public:
    explicit ColorList(int rowHeight, QWidget* parent = nullptr);

    void AddItem(const QString& caption, int imageIndex);
    // Takes the images in order; item i shows image i (its image index).
    void SetImages(const std::vector<QImage>& images);
    int ImageIndex(int row) const;
    QString Caption(int row) const;
    // Where the row's caption is drawn, within the visible part of the list.
    QRect CaptionRect(int row) const;
};

// A list box drawing its own rows of a fixed height: the text two pixels from the left.
class CountList : public QListWidget {
    Q_OBJECT

public:
    explicit CountList(int rowHeight, QWidget* parent = nullptr);

    void Clear() { clear(); }
    void Add(const QString& text) { addItem(text); }
    int Count() const { return count(); }
    QString Text(int row) const;
    // Where the row's text is drawn, within the visible part of the list.
    QRect TextRect(int row) const;
};

} // namespace mosaikon
