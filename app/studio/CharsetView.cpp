#include "app/studio/CharsetView.h"

#include "app/widgets/PictureBox.h"
#include "charimage/CellInfo.h"
#include "palette/PaletteModel.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace mosaikon {

namespace {

constexpr int kCharZoom = 2;
constexpr int kTileWidth = 34;  // a character at 2x (16) and room for a number of 4 digits
constexpr int kTileHeight = 32; // the character, and its number of cells below it
constexpr int kSwatch = 16;
constexpr int kSwatchGap = 2;

} // namespace

// CharsetView ---------------------------------------------------------------------------------

CharsetView::CharsetView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CharsetView::SetImage(const C64CharImage* image, const Picture* output, int keptCodes,
                           bool everyCode) {
    chars_.clear();
    uses_.clear();
    kept_ = 0;
    if (image && output && output->width == Picture::kWidth && output->height == Picture::kHeight) {
        const int count =
            everyCode ? kPrgCharsetCapacity : std::clamp(image->GetCharCount(), 0, kCellCount);
        kept_ = std::clamp(keptCodes, 0, count);
        chars_.resize(static_cast<std::size_t>(count));
        uses_.assign(static_cast<std::size_t>(count), 0);
        for (int cell = 0; cell < kCellCount; ++cell) {
            const int code = image->ScreenCodes[static_cast<std::size_t>(cell)];
            if (code < 0 || code >= count)
                continue;
            const auto index = static_cast<std::size_t>(code);
            if (uses_[index]++ > 0)
                continue;
            // The character as its first cell shows it.
            QImage tile(8, 8, QImage::Format_RGB32);
            const int left = (cell % kScreenColumns) * 8;
            const int top = (cell / kScreenColumns) * 8;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    // Scan-line order, as QImage keeps it: blue in the low byte.
                    const std::uint32_t pixel = output->pixels[static_cast<std::size_t>(
                        (top + y) * Picture::kWidth + left + x)];
                    tile.setPixel(x, y, pixel | 0xFF000000u);
                }
            chars_[index] = tile.scaled(8 * kCharZoom, 8 * kCharZoom);
        }
        // A code no cell shows: its bytes, set bits dark on the light ground.
        for (std::size_t code = 0; code < chars_.size(); ++code) {
            if (uses_[code] > 0)
                continue;
            QImage tile(8, 8, QImage::Format_RGB32);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    tile.setPixel(x, y,
                                  (image->Charset[code][static_cast<std::size_t>(y)] >> (7 - x)) & 1
                                      ? 0xFF303030u
                                      : 0xFFE8E8E8u);
            chars_[code] = tile.scaled(8 * kCharZoom, 8 * kCharZoom);
        }
    }
    if (marked_ >= CharCount())
        marked_ = -1;
    if (lit_ >= CharCount())
        lit_ = -1;
    updateGeometry();
    update();
}

void CharsetView::SetMarked(int charCode) {
    marked_ = charCode >= 0 && charCode < CharCount() ? charCode : -1;
    update();
}

void CharsetView::SetLit(int charCode) {
    const int lit = charCode >= 0 && charCode < CharCount() ? charCode : -1;
    if (lit == lit_)
        return;
    lit_ = lit;
    update();
}

int CharsetView::Uses(int charCode) const {
    return charCode >= 0 && charCode < CharCount() ? uses_[static_cast<std::size_t>(charCode)] : 0;
}

int CharsetView::Columns(int width) const {
    return std::max(1, width / kTileWidth);
}

int CharsetView::heightForWidth(int width) const {
    const int columns = Columns(width);
    const int rows = std::max(1, (CharCount() + columns - 1) / columns);
    return rows * kTileHeight;
}

QSize CharsetView::sizeHint() const {
    return {16 * kTileWidth, heightForWidth(16 * kTileWidth)};
}

QRect CharsetView::TileRect(int charCode) const {
    const int columns = Columns(width());
    return {(charCode % columns) * kTileWidth, (charCode / columns) * kTileHeight, kTileWidth,
            kTileHeight};
}

int CharsetView::CharAt(QPoint point) const {
    if (point.x() < 0 || point.y() < 0)
        return -1;
    const int columns = Columns(width());
    const int column = point.x() / kTileWidth;
    if (column >= columns)
        return -1;
    const int code = (point.y() / kTileHeight) * columns + column;
    return code < CharCount() ? code : -1;
}

void CharsetView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.75));
    p.setFont(small);
    for (int code = 0; code < CharCount(); ++code) {
        const QRect tile = TileRect(code);
        if (code == marked_)
            p.fillRect(tile, QColor(255, 0, 255, 90));
        else if (code == lit_)
            p.fillRect(tile, QColor(255, 255, 0, 140));
        const QPoint at(tile.left() + (kTileWidth - 8 * kCharZoom) / 2, tile.top() + 2);
        p.drawImage(at, chars_[static_cast<std::size_t>(code)]);
        if (Kept(code)) {
            // A font's character, kept at its code: a blue frame.
            p.setPen(QColor(40, 90, 220));
            p.drawRect(QRect(at, QSize(8 * kCharZoom, 8 * kCharZoom)).adjusted(-1, -1, 0, 0));
        }
        p.setPen(palette().color(QPalette::Text));
        p.drawText(
            QRect(tile.left(), at.y() + 8 * kCharZoom, kTileWidth, kTileHeight - 8 * kCharZoom - 2),
            Qt::AlignHCenter | Qt::AlignVCenter, QString::number(Uses(code)));
    }
}

void CharsetView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int code = CharAt(event->position().toPoint());
    emit Clicked(code == marked_ ? -1 : code);
}

bool CharsetView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int code = CharAt(help->pos());
        if (code >= 0)
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("Char %1%2 - %3 cells")
                                   .arg(code)
                                   .arg(Kept(code) ? QStringLiteral(" (font, kept)") : QString())
                                   .arg(Uses(code)),
                               this, TileRect(code));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// SwatchRow -----------------------------------------------------------------------------------

SwatchRow::SwatchRow(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SwatchRow::SetPalette(const Palette& palette) {
    palette_ = palette;
    update();
}

void SwatchRow::SetChosen(int code) {
    chosen_ = std::clamp(code, 0, 15);
    setToolTip(QString::fromStdString(ColorLabel(chosen_)));
    update();
}

QPoint SwatchRow::SwatchCentre(int code) const {
    return {2 + code * (kSwatch + kSwatchGap) + kSwatch / 2, 2 + kSwatch / 2};
}

QSize SwatchRow::sizeHint() const {
    return {4 + 16 * kSwatch + 15 * kSwatchGap, 4 + kSwatch};
}

void SwatchRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int code = 0; code < 16; ++code) {
        const TColor c = palette_[static_cast<std::size_t>(code)];
        const QRect box(2 + code * (kSwatch + kSwatchGap), 2, kSwatch, kSwatch);
        p.fillRect(box, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        if (code == chosen_) {
            p.setPen(
                QPen(palette().color(hasFocus() ? QPalette::Highlight : QPalette::WindowText), 2));
            p.drawRect(box.adjusted(-1, -1, 0, 0));
        }
    }
}

void SwatchRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const int x = event->position().toPoint().x() - 2;
    const int code = x / (kSwatch + kSwatchGap);
    if (x >= 0 && code < 16 && x % (kSwatch + kSwatchGap) < kSwatch)
        emit Picked(code);
}

void SwatchRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left && chosen_ > 0)
        emit Picked(chosen_ - 1);
    else if (event->key() == Qt::Key_Right && chosen_ < 15)
        emit Picked(chosen_ + 1);
    else
        QWidget::keyPressEvent(event);
}

} // namespace mosaikon
