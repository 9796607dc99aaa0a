/*
 * Draws two list widgets with rows of fixed height, one of captions with colour swatches and one
 * of plain text, and builds the swatch images. SetUpList gives both their settings and RowDelegate
 * paints both. The delegate takes its text positions from the same helpers as CaptionRect and
 * TextRect, so the reported places match the painted ones. A colour row stores its image index
 * when it is added and gets its icon from a later SetImages.
 */
#include "widgets/ColorLists.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>

namespace mosaikon {

namespace {

constexpr int kImageIndexRole = Qt::UserRole + 1;

constexpr int kSwatchLeft = 2;
constexpr int kCaptionGap = 3;
constexpr int kCountLeft = 2;

QRect SwatchRect(const QRect& row) {
    // Integer division puts an odd spare pixel below: in a row 16 high the swatch starts at (16 -
    // 13) / 2 = 1, with one pixel above it and two below.
    return {row.left() + kSwatchLeft, row.top() + (row.height() - kSwatchSize) / 2, kSwatchSize,
            kSwatchSize};
}

QRect CaptionArea(const QRect& row) {
    // The caption starts 2 + 13 + 3 = 18 pixels from the row's left edge.
    return row.adjusted(kSwatchLeft + kSwatchSize + kCaptionGap, 0, 0, 0);
}

QRect CountArea(const QRect& row) {
    return row.adjusted(kCountLeft, 0, 0, 0);
}

// Rows of one fixed height.
class FixedRowDelegate : public QStyledItemDelegate {
public:
    FixedRowDelegate(int rowHeight, QObject* parent)
        : QStyledItemDelegate(parent), rowHeight_(rowHeight) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Qt's width for the content is kept; only the height is replaced.
        return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight_};
    }

private:
    int rowHeight_;
};

// The lists' own drawing: the selection background, the swatch in the colour list, then the
// text (the count list's at the left edge + 2).
class RowDelegate : public FixedRowDelegate {
public:
    RowDelegate(int rowHeight, bool swatches, QObject* parent)
        : FixedRowDelegate(rowHeight, parent), swatches_(swatches) {}
    // The base class's painting is not called, so a row shows no focus frame.
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        p->fillRect(option.rect,
                    selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
        if (swatches_) {
            // Without an icon the swatch's place stays empty and the caption does not move.
            const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
            if (!icon.isNull())
                p->drawPixmap(SwatchRect(option.rect), icon.pixmap(kSwatchSize, kSwatchSize));
        }
        p->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
        p->setFont(option.font);
        p->drawText(swatches_ ? CaptionArea(option.rect) : CountArea(option.rect),
                    Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
    }

private:
    bool swatches_;
};

void SetUpList(QListWidget* list) {
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setUniformItemSizes(true);
    list->setSpacing(0);
    // The background stays the base colour of text fields, the classic "window" colour.
}

} // namespace

QImage MakeSwatch(std::uint32_t color) {
    QImage image(kSwatchSize, kSwatchSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Red is the lowest byte: $00FF8000 gives red 0, green 128, blue 255.
    const QRgb rgb = qRgb(static_cast<int>(color & 255u), static_cast<int>((color >> 8) & 255u),
                          static_cast<int>((color >> 16) & 255u));
    for (int y = 2; y < kSwatchSize - 2; ++y)
        for (int x = 2; x < kSwatchSize - 2; ++x)
            image.setPixel(x, y, rgb);
    return image;
}

ColorList::ColorList(int rowHeight, QWidget* parent) : QListWidget(parent) {
    SetUpList(this);
    setViewMode(QListView::ListMode);
    setTextElideMode(Qt::ElideNone);
    setIconSize(QSize(kSwatchSize, kSwatchSize));
    // The view does not own its delegate; the list as parent deletes it.
    setItemDelegate(new RowDelegate(rowHeight, true, this));
}

void ColorList::AddItem(const QString& caption, int imageIndex) {
    // Passing the list as parent also appends the item.
    auto* item = new QListWidgetItem(caption, this);
    item->setData(kImageIndexRole, imageIndex);
}

void ColorList::SetImages(const std::vector<QImage>& images) {
    for (int row = 0; row < count(); ++row) {
        // An index outside the vector clears the icon, so no picture from an earlier call stays
        // behind.
        const int i = ImageIndex(row);
        if (i >= 0 && i < static_cast<int>(images.size()))
            item(row)->setIcon(QIcon(QPixmap::fromImage(images[static_cast<std::size_t>(i)])));
        else
            item(row)->setIcon(QIcon());
    }
    viewport()->update();
}

int ColorList::ImageIndex(int row) const {
    return item(row)->data(kImageIndexRole).toInt();
}

QString ColorList::Caption(int row) const {
    return item(row)->text();
}

QRect ColorList::CaptionRect(int row) const {
    // visualItemRect is in viewport coordinates, so a row scrolled out of view gives an empty
    // rectangle.
    return CaptionArea(visualItemRect(item(row))).intersected(viewport()->rect());
}

CountList::CountList(int rowHeight, QWidget* parent) : QListWidget(parent) {
    SetUpList(this);
    setItemDelegate(new RowDelegate(rowHeight, false, this));
}

QString CountList::Text(int row) const {
    return item(row)->text();
}

QRect CountList::TextRect(int row) const {
    return CountArea(visualItemRect(item(row))).intersected(viewport()->rect());
}

} // namespace mosaikon
