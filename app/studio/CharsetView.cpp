/*
 * Draws the characters of a charset with their use counts, and a row of sixteen colours to pick
 * from. SetImage cuts one tile per character out of the output picture and counts its cells; the
 * size, painting, hit tests and tool tips then take their positions from the layout GridFor makes,
 * so they agree with each other. A click or an arrow key changes nothing by itself: it emits a
 * signal, and the owner has to call SetMarked or SetChosen to show the new state.
 */
#include "app/studio/CharsetView.h"

#include "charimage/CellInfo.h"
#include "palette/PaletteModel.h"
#include "widgets/PictureBox.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace mosaikon {

namespace {

constexpr int kSwatch = 16;
constexpr int kSwatchGap = 2;

// A TColor has red in its low byte, the reverse of the picture's pixels: 0x0000FF is red here.
QColor ColourOf(TColor c) {
    return {static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
            static_cast<int>((c >> 16) & 0xFF)};
}

// A grey that stands out on `background`: dark on a light one, light on a dark one.
QColor Against(const QColor& background, int dark, int light) {
    // The weights add up to 1000, so the level stays within 0-255. Pure blue gives 255 * 114 /
    // 1000 = 29 and so gets the light grey.
    const int level =
        (background.red() * 299 + background.green() * 587 + background.blue() * 114) / 1000;
    return level > 128 ? QColor(dark, dark, dark) : QColor(light, light, light);
}

// The numbers below the characters, smaller than the window's text.
QFont NumberFont(const QFont& font) {
    QFont small = font;
    // 12 points become 9. The floor of 6 also catches a font sized in pixels, whose point size Qt
    // reports as -1.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.75));
    return small;
}

QRect RectOf(const CharsetGrid::Box& box) {
    return {box.left, box.top, box.width, box.height};
}

} // namespace

// CharsetView ---------------------------------------------------------------------------------

CharsetView::CharsetView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// A null pointer or an output picture of another size leaves the view empty. Tiles and counts are
// copies, so neither the image nor the picture is needed after the call.
void CharsetView::SetImage(const C64CharImage* image, const Picture* output, TColor background,
                           int keptCodes, bool everyCode) {
    chars_.clear();
    uses_.clear();
    background_ = background;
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
            // The first cell in reading order gives the tile; later cells with the same code only
            // raise the count, which this test does on the way.
            if (uses_[index]++ > 0)
                continue;
            // The character as its first cell shows it.
            QImage tile(8, 8, QImage::Format_RGB32);
            // On the 40-column screen cell 45 is column 5 of row 1, so its pixels start at left
            // 40, top 8.
            const int left = (cell % kScreenColumns) * 8;
            const int top = (cell / kScreenColumns) * 8;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    // Scan-line order, as QImage keeps it: blue in the low byte.
                    const std::uint32_t pixel = output->pixels[static_cast<std::size_t>(
                        (top + y) * Picture::kWidth + left + x)];
                    tile.setPixel(x, y, pixel | 0xFF000000u);
                }
            chars_[index] = tile;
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
            chars_[code] = tile;
        }
    }
    // The mark and the lit character carry over by number as long as the new charset has that
    // code, even if another character now sits there.
    if (marked_ >= CharCount())
        marked_ = -1;
    if (lit_ >= CharCount())
        lit_ = -1;
    updateGeometry();
    update();
}

void CharsetView::SetRoom(int height) {
    if (height == room_)
        return;
    room_ = height;
    updateGeometry();
    update();
}

void CharsetView::SetMarked(int charCode) {
    marked_ = charCode >= 0 && charCode < CharCount() ? charCode : -1;
    update();
}

void CharsetView::SetLit(int charCode) {
    // Codes out of range become -1 before the comparison, so going from one place without a
    // character to another repaints nothing.
    const int lit = charCode >= 0 && charCode < CharCount() ? charCode : -1;
    if (lit == lit_)
        return;
    lit_ = lit;
    update();
}

int CharsetView::Uses(int charCode) const {
    return charCode >= 0 && charCode < CharCount() ? uses_[static_cast<std::size_t>(charCode)] : 0;
}

CharsetGrid CharsetView::GridFor(int width) const {
    // The width of "1000" is enough for every count, as a character can be used by no more than
    // the 1000 cells of the screen.
    const QFontMetrics numbers(NumberFont(font()));
    return LayOutCharset(CharCount(), width, room_,
                         numbers.horizontalAdvance(QStringLiteral("1000")), numbers.height());
}

int CharsetView::heightForWidth(int width) const {
    return std::max(GridFor(width).Height(), 1);
}

QSize CharsetView::sizeHint() const {
    const CharsetGrid grid = GridFor(0);
    const int width = kCharsetLine + 16 * grid.tileWidth;
    return {width, heightForWidth(width)};
}

QRect CharsetView::TileRect(int charCode) const {
    return RectOf(Grid().Tile(charCode));
}

int CharsetView::CharAt(QPoint point) const {
    return Grid().CharAt(point.x(), point.y());
}

void CharsetView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const CharsetGrid grid = Grid();
    const QColor background = ColourOf(background_);
    const QColor line = Against(background, 70, 150);
    const QColor number = Against(background, 0, 255);
    p.setFont(NumberFont(font()));
    for (int code = 0; code < CharCount(); ++code) {
        // The tile on the $D021 colour inside its lines, the character zoomed, its number.
        const QRect tile = TileRect(code);
        p.fillRect(tile.adjusted(-kCharsetLine, -kCharsetLine, kCharsetLine, kCharsetLine), line);
        p.fillRect(tile, background);
        const QRect character = RectOf(grid.Character(code));
        p.drawImage(character, chars_[static_cast<std::size_t>(code)]);
        if (Kept(code)) {
            // A font's character, kept at its code: a blue frame.
            p.setPen(QColor(40, 90, 220));
            p.setBrush(Qt::NoBrush);
            // Qt draws an outline one pixel wider and higher than its rectangle, so moving only
            // the top left corner out puts the frame just around the character.
            p.drawRect(character.adjusted(-1, -1, 0, 0));
        }
        p.setPen(number);
        p.drawText(QRect(tile.left(), character.bottom() + 1 + kCharsetPadding, tile.width(),
                         grid.numberHeight),
                   Qt::AlignHCenter | Qt::AlignVCenter, QString::number(Uses(code)));
        // A character both marked and lit shows as marked. The two-pixel pen runs one pixel inside
        // the edge, which keeps the whole frame within the tile.
        if (code == marked_ || code == lit_) {
            p.setPen(QPen(code == marked_ ? QColor(255, 0, 255) : QColor(255, 255, 0), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(tile).adjusted(1, 1, -1, -1));
        }
    }
}

void CharsetView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int code = CharAt(event->position().toPoint());
    // -1 asks the owner to clear the mark, after a second click on the marked character as well as
    // after a click beside the characters.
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

// Emits nothing, so the owner can call it in answer to Picked without starting a loop.
void SwatchRow::SetChosen(int code) {
    chosen_ = std::clamp(code, 0, 15);
    setToolTip(QString::fromStdString(ColorLabel(chosen_)));
    update();
}

QPoint SwatchRow::SwatchCentre(int code) const {
    return {2 + code * (kSwatch + kSwatchGap) + kSwatch / 2, 2 + kSwatch / 2};
}

QSize SwatchRow::sizeHint() const {
    // Sixteen swatches of 16, fifteen gaps of 2 and a margin of 2 at both ends make 290 by 20. The
    // margin leaves room for the frame of the chosen swatch.
    return {4 + 16 * kSwatch + 15 * kSwatchGap, 4 + kSwatch};
}

void SwatchRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int code = 0; code < 16; ++code) {
        const TColor c = palette_[static_cast<std::size_t>(code)];
        const QRect box(2 + code * (kSwatch + kSwatchGap), 2, kSwatch, kSwatch);
        p.fillRect(box, ColourOf(c));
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
    // A click at 40 gives x = 38: 38 / 18 is swatch 2 and the remainder 2 lies inside it, while a
    // remainder of 16 or 17 is the gap. The test for x >= 0 is needed because -1 / 18 rounds to
    // swatch 0.
    if (x >= 0 && code < 16 && x % (kSwatch + kSwatchGap) < kSwatch)
        emit Picked(code);
}

void SwatchRow::keyPressEvent(QKeyEvent* event) {
    // At either end the key goes on to QWidget, so the choice does not wrap around.
    if (event->key() == Qt::Key_Left && chosen_ > 0)
        emit Picked(chosen_ - 1);
    else if (event->key() == Qt::Key_Right && chosen_ < 15)
        emit Picked(chosen_ + 1);
    else
        QWidget::keyPressEvent(event);
}

} // namespace mosaikon
