/*
 * Shows the input, work and output pictures enlarged, one at a time or side by side, and tells
 * what lies under the mouse. ViewWindow keeps the pictures and the character image; Relayout turns
 * them and the chosen zoom into a layout for ViewCanvas, which scales once and then only paints.
 * Mouse events travel back as the signals Hovered and Clicked, and ShowHover and Mark answer by
 * setting the canvas's hovered and marked cells. On the main window's side, AttachViewWindow
 * connects the menu and the double clicks, and the window, once made, follows PicturesChanged.
 */
#include "app/ViewWindow.h"

#include "app/Main.h"
#include "app/QualityTools.h"
#include "charimage/CellInfo.h"
#include "palette/PaletteModel.h"
#include "palette/PicturePane.h"
#include "widgets/Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace mosaikon {

namespace {

// Indexed by ViewWindow's kInput, kWork and kOutput, so the order must stay the same as theirs and
// as that of pictures_.
const char* const kCaptions[] = {"Input Picture", "Work Picture", "Output Picture"};

// The view's size where the screen has room (client area), the least room beside the main
// window that makes a useful view, and the gap between the two windows.
constexpr int kPreferredWidth = 700;
constexpr int kPreferredHeight = 560;
constexpr int kUsefulViewSide = 400;
constexpr int kGap = 8;

// The longest description a cell can get, so that the status line always has room for it.
QString LongestCellText() {
    QString longest;
    // Tries each colour RAM value, with multicolor on from 8 up, in the last column and row and
    // with the highest counts, where the numbers have the most digits. Length is compared in
    // characters, not in pixels.
    for (int code = 0; code < 16; ++code) {
        CellInfo info;
        info.column = kScreenColumns - 1;
        info.row = kScreenRows - 1;
        info.charCode = kCellCount - 1;
        info.colorRam = static_cast<std::uint8_t>(code);
        info.multicolor = code >= 8;
        info.sharingCells = kCellCount;
        const QString text = QString::fromStdString(CellInfoText(info));
        if (text.size() > longest.size())
            longest = text;
    }
    return longest;
}

// Two fixed decimals: 12.65 and 11.77 give "Difference: 12.65 - work picture: 11.77". The
// constructor also calls this with 999.99 to measure the label's width.
QString FiguresText(double outputDifference, double workDifference) {
    return QStringLiteral("Difference: %1 - work picture: %2")
        .arg(outputDifference, 0, 'f', 2)
        .arg(workDifference, 0, 'f', 2);
}

QString StructureFiguresText(double outputStructure, double workStructure) {
    return QStringLiteral("Structure: %1 - work picture: %2")
        .arg(outputStructure, 0, 'f', 4)
        .arg(workStructure, 0, 'f', 4);
}

} // namespace

// ViewCanvas ----------------------------------------------------------------------------------

ViewCanvas::ViewCanvas(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    // Qt then leaves the background alone before paintEvent, which is why paintEvent must fill the
    // whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Scales the pictures here and not in paintEvent, so that a repaint for a moving mouse only draws
// finished images. The pointers are read during the call and not kept. Places and pictures belong
// together by index; the shorter list sets the end.
void ViewCanvas::SetContent(const ViewLayout& layout, const std::vector<const Picture*>& pictures,
                            const std::vector<QString>& captions) {
    layout_ = layout;
    captions_ = captions;
    scaled_.clear();
    for (std::size_t i = 0; i < layout_.places.size() && i < pictures.size(); ++i) {
        const ViewSlot& slot = layout_.places[i];
        scaled_.push_back(ToQImage(ScalePicture(*pictures[i], slot.width, slot.height)));
    }
    update();
}

void ViewCanvas::SetGrid(bool on) {
    grid_ = on;
    update();
}

void ViewCanvas::SetMarkedCells(std::vector<int> cells) {
    marked_ = std::move(cells);
    update();
}

void ViewCanvas::SetHoveredCell(int cell) {
    // The mouse reports many positions within one cell; only a change of cell is worth a repaint.
    if (cell == hovered_)
        return;
    hovered_ = cell;
    update();
}

// An empty area takes the frame away again.
void ViewCanvas::SetArea(std::optional<CellArea> area) {
    if (area == area_)
        return;
    area_ = area;
    update();
}

// Paints each picture from the bottom layer up: caption, picture, grid, area frame, hovered cell,
// marked cells. The marks come last, so they cover the hover frame where both fall on one cell.
void ViewCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    for (std::size_t i = 0; i < layout_.places.size(); ++i) {
        const ViewSlot& slot = layout_.places[i];
        p.setPen(palette().color(QPalette::WindowText));
        if (i < captions_.size())
            p.drawText(QRect(slot.left, slot.captionTop, slot.width, kCaptionHeight),
                       Qt::AlignLeft | Qt::AlignVCenter, captions_[i]);
        if (i < scaled_.size())
            p.drawImage(slot.left, slot.top, scaled_[i]);

        // Where picture column x and picture row y begin in the view.
        const auto viewX = [&slot](int x) {
            return slot.left + ToView(x, slot.source.width, slot.width);
        };
        const auto viewY = [&slot](int y) {
            return slot.top + ToView(y, slot.source.height, slot.height);
        };
        if (grid_) {
            p.setPen(QColor(128, 128, 128, 170));
            // Starts at 8, since the picture's own edge needs no line: a source 320 pixels wide
            // gets lines at 8, 16 and so on up to 312. The ends are one less than the size because
            // drawLine includes both end points.
            for (int x = 8; x < slot.source.width; x += 8)
                p.drawLine(viewX(x), slot.top, viewX(x), slot.top + slot.height - 1);
            for (int y = 8; y < slot.source.height; y += 8)
                p.drawLine(slot.left, viewY(y), slot.left + slot.width - 1, viewY(y));
        }
        // The view rectangle of a cell. With 40 columns, cell 41 is column 1, row 1, and starts at
        // picture pixel 8, 8. Right and bottom are one view pixel before the next cell begins, so
        // neighbours meet without gap or overlap even where the scale is not a whole number.
        const auto cellBox = [&viewX, &viewY](int cell) {
            const int column = cell % kScreenColumns;
            const int row = cell / kScreenColumns;
            return QRect(QPoint(viewX(column * 8), viewY(row * 8)),
                         QPoint(viewX(column * 8 + 8) - 1, viewY(row * 8 + 8) - 1));
        };
        // A picture need not be as large as the screen; a cell that starts outside it is left out
        // below for that picture only.
        const QRect inside(slot.left, slot.top, slot.width, slot.height);
        // The area is counted in cells of the full screen, so it is drawn only on pictures of
        // exactly that size.
        if (area_ && slot.source.width == Picture::kWidth &&
            slot.source.height == Picture::kHeight) {
            // The area: a dashed frame, white on black so that it shows on any picture.
            const QRect box(
                QPoint(viewX(area_->x * 8), viewY(area_->y * 8)),
                QPoint(viewX((area_->x + area_->w) * 8) - 1, viewY((area_->y + area_->h) * 8) - 1));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::black, 1));
            // A one-pixel outline from drawRect reaches one pixel past the rectangle's width and
            // height. Taking 1 off both keeps it in the box: for a box 16 wide, the rectangle is
            // 15 and the outline covers 16.
            p.drawRect(box.adjusted(0, 0, -1, -1));
            p.setPen(QPen(Qt::white, 1, Qt::DashLine));
            p.drawRect(box.adjusted(0, 0, -1, -1));
        }
        if (hovered_ >= 0 && inside.contains(cellBox(hovered_).topLeft())) {
            // The same cell in every picture, for comparing them: yellow, black inside it.
            const QRect box = cellBox(hovered_);
            p.setBrush(Qt::NoBrush);
            p.setPen(QColor(255, 255, 0));
            p.drawRect(box.adjusted(0, 0, -1, -1));
            // The inner black frame needs room; in a box smaller than 6 pixels either way it would
            // hide too much of the cell.
            if (box.width() >= 6 && box.height() >= 6) {
                p.setPen(Qt::black);
                p.drawRect(box.adjusted(1, 1, -2, -2));
            }
        }
        const int penWidth = slot.width >= 2 * slot.source.width ? 2 : 1;
        for (int cell : marked_) {
            const QRect box = cellBox(cell);
            if (box.width() < 1 || box.height() < 1 || !inside.contains(box.topLeft()))
                continue;
            // A translucent fill and a solid edge inside the cell.
            const QColor edge(255, 0, 255);
            // The edge is never thicker than the box, so that at a very small scale the bars stay
            // inside the cell.
            const int t = std::min({penWidth, box.width(), box.height()});
            p.fillRect(box.adjusted(t, t, -t, -t), QColor(255, 0, 255, 60));
            p.fillRect(QRect(box.left(), box.top(), box.width(), t), edge);
            // QRect's bottom() is the last row inside, not the one after it. With top 10, height
            // 16 and t 2, bottom() is 25 and the bar covers rows 24 and 25. The right bar works
            // the same way.
            p.fillRect(QRect(box.left(), box.bottom() - t + 1, box.width(), t), edge);
            p.fillRect(QRect(box.left(), box.top(), t, box.height()), edge);
            p.fillRect(QRect(box.right() - t + 1, box.top(), t, box.height()), edge);
        }
    }
}

ViewHit ViewCanvas::HitAt(const QMouseEvent* event) const {
    const QPoint pos = event->position().toPoint();
    // A position outside the pictures becomes slot -1, as the signals carry plain numbers;
    // ViewWindow turns it back into an empty hit.
    return HitTest(layout_, pos.x(), pos.y()).value_or(ViewHit{-1, 0, 0});
}

void ViewCanvas::mouseMoveEvent(QMouseEvent* event) {
    const ViewHit hit = HitAt(event);
    emit Hovered(hit.slot, hit.x, hit.y);
}

void ViewCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const ViewHit hit = HitAt(event);
    emit Clicked(hit.slot, hit.x, hit.y);
}

// No move event comes once the mouse is outside, so the last hovered cell would stay framed
// without this signal.
void ViewCanvas::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit Hovered(-1, 0, 0);
}

// ViewWindow ----------------------------------------------------------------------------------

QString ViewWindow::IdleText() {
    return QStringLiteral("Click a cell of the output picture to mark every cell with its char");
}

ViewWindow::ViewWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("MOSAIKON view"));

    ShowBox = new QComboBox(this);
    // The items' order is that of the values of Shown, as the box's index is used directly as such
    // a value.
    ShowBox->addItems({QStringLiteral("Input picture"), QStringLiteral("Work picture"),
                       QStringLiteral("Output picture"), QStringLiteral("Side by side")});
    ShowBox->setCurrentIndex(kOutput);
    ZoomBox = new QComboBox(this);
    for (int z = kMinZoom; z <= kMaxZoom; ++z)
        ZoomBox->addItem(QStringLiteral("%1x").arg(z));
    ZoomBox->addItem(QStringLiteral("Fit"));
    // The second entry. Relayout takes index + 1 as the zoom, so the entries have to begin at 1x,
    // and "Fit" has to stand last, at kFitIndex.
    ZoomBox->setCurrentIndex(1);
    PalBox = new QCheckBox(QStringLiteral("PAL pixel shape"), this);
    PalBox->setToolTip(QStringLiteral("C64 PAL pixels are 0.936 times as wide as high"));
    GridBox = new QCheckBox(QStringLiteral("Grid of the cells"), this);

    auto* controls = new QHBoxLayout;
    auto* showLabel = new QLabel(QStringLiteral("Show:"), this);
    showLabel->setBuddy(ShowBox);
    auto* zoomLabel = new QLabel(QStringLiteral("Zoom:"), this);
    zoomLabel->setBuddy(ZoomBox);
    controls->addWidget(showLabel);
    controls->addWidget(ShowBox);
    controls->addSpacing(12);
    controls->addWidget(zoomLabel);
    controls->addWidget(ZoomBox);
    controls->addStretch(1);
    // The toggles on a line of their own, so that the window stays narrow enough to stand
    // beside the main window.
    auto* toggles = new QHBoxLayout;
    toggles->addWidget(PalBox);
    toggles->addSpacing(12);
    toggles->addWidget(GridBox);
    toggles->addStretch(1);

    // Made without a parent, since setWidget below hands it to the scroll area, which then owns
    // it.
    Canvas = new ViewCanvas;
    Scroll = new QScrollArea(this);
    Scroll->setWidget(Canvas);
    // Relayout sets the canvas's size itself; a resizable widget would be stretched by the scroll
    // area instead.
    Scroll->setWidgetResizable(false);
    // Under "Fit" the scale depends on the viewport's size, and its resize events arrive at the
    // viewport, not at this window. See eventFilter.
    Scroll->viewport()->installEventFilter(this);

    InfoLabel = new QLabel(IdleText(), this);
    InfoLabel->setMinimumWidth(InfoLabel->fontMetrics().horizontalAdvance(LongestCellText()) + 8);
    FiguresLabel = new QLabel(this);
    FiguresLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FiguresLabel->setMinimumWidth(
        FiguresLabel->fontMetrics().horizontalAdvance(FiguresText(999.99, 999.99)) + 8);
    StructureLabel = new QLabel(this);
    StructureLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Measured with minus signs, so that negative structure figures fit as well.
    StructureLabel->setMinimumWidth(
        StructureLabel->fontMetrics().horizontalAdvance(StructureFiguresText(-0.9999, -0.9999)) +
        8);
    // One line each, so that the window stays narrow enough to stand beside the main window.
    auto* status = new QVBoxLayout;
    status->setSpacing(0);
    status->addWidget(InfoLabel);
    status->addWidget(FiguresLabel);
    status->addWidget(StructureLabel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 4);
    layout->addLayout(controls);
    layout->addLayout(toggles);
    layout->addWidget(Scroll, 1);
    layout->addLayout(status);

    connect(ShowBox, &QComboBox::currentIndexChanged, this, [this] { Relayout(); });
    connect(ZoomBox, &QComboBox::currentIndexChanged, this, [this] { Relayout(); });
    connect(PalBox, &QCheckBox::toggled, this, [this] { Relayout(); });
    connect(GridBox, &QCheckBox::toggled, Canvas, &ViewCanvas::SetGrid);
    connect(Canvas, &ViewCanvas::Hovered, this, [this](int slot, int x, int y) {
        ShowHover(slot < 0 ? std::nullopt : std::optional<ViewHit>(ViewHit{slot, x, y}));
    });
    connect(Canvas, &ViewCanvas::Clicked, this, [this](int slot, int x, int y) {
        Mark(slot < 0 ? std::nullopt : std::optional<ViewHit>(ViewHit{slot, x, y}));
    });

    resize(std::max(kPreferredWidth, minimumSizeHint().width()), kPreferredHeight);
    // Comes after the connections above, so that restored choices already act through them.
    // Setting a box to the value it has sends no signal, hence the plain Relayout that follows.
    KeepChoices();
    Relayout();
}

// When a visible window is destroyed, hiding happens after this class's part is gone and its
// hideEvent is no longer reached. The place is therefore kept here; a window hidden before has
// done it already.
ViewWindow::~ViewWindow() {
    if (isVisible())
        KeepPlace();
}

// A null image means that no character image belongs to the output picture; hovering then shows
// plain pixel positions there and clicking marks nothing.
void ViewWindow::SetPictures(const Picture& input, const Picture& work, const Picture& output,
                             const C64CharImage* image) {
    pictures_ = {input, work, output};
    // The marks stay while the cells keep their characters (Load and Process, or opening the
    // window again); a new Convert or a Reduce drops them.
    const bool sameCells = image && image_ && image->CharCount == image_->CharCount &&
                           image->ScreenCodes == image_->ScreenCodes;
    // Only now, as the comparison above needs the character image from before.
    if (image)
        image_ = *image;
    else
        image_.reset();
    if (!sameCells) {
        markedChar_ = -1;
        markedCells_.clear();
        Canvas->SetMarkedCells({});
    }
    // A hidden window enlarges the pictures only when it is shown.
    if (isVisible())
        Relayout();
    else
        stale_ = true;
    // The mouse may be resting on a cell whose content has just changed, with no move event to
    // renew the text.
    ShowHover(lastHover_);
}

void ViewWindow::Open(Shown which) {
    // Side by side already shows the wanted picture, so that choice is left as it is. Otherwise
    // the change runs through the box's signal, which lays the view out again and also stores the
    // choice.
    if (ShowBox->currentIndex() != kSideBySide)
        ShowBox->setCurrentIndex(which);
    // Placed once in its lifetime; later openings leave the window where the user has moved it.
    if (!placed_) {
        PlaceBesideParent();
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
}

void ViewWindow::PlaceBesideParent() {
    QWidget* main = parentWidget();
    if (!main || !main->isVisible() || !main->screen())
        return;
    const QRect mainFrame = main->frameGeometry();
    // Before its first show the view's frame is unknown; the main window's is a good guess.
    // The window system then places the client area, so the frame's place is turned into it.
    const QSize frame =
        isVisible() ? frameGeometry().size() - size() : mainFrame.size() - main->size();
    // From the frame's corner to the client area's corner. With a frame at 100, 50 and its client
    // area at 101, 80, the inset is 1, 30, and a view frame wanted at 600, 50 needs its client
    // area at 601, 80.
    const QPoint inset = isVisible() ? geometry().topLeft() - frameGeometry().topLeft()
                                     : main->geometry().topLeft() - mainFrame.topLeft();
    // A place kept from an earlier run, if it is still on a screen and clear of the main
    // window.
    if (const auto kept = StoredPlace(QStringLiteral("windows/view"));
        kept && !kept->intersects(mainFrame)) {
        // The stored rectangle includes the frame while setGeometry takes the client area, so the
        // corner is moved by the inset and the frame's size taken off.
        setGeometry(QRect(kept->topLeft() + inset, kept->size() - frame));
        return;
    }
    const QRect screen = main->screen()->availableGeometry();
    const auto rect = [](const QRect& r) {
        return WindowRect{r.x(), r.y(), r.width(), r.height()};
    };
    // A width below the layout's own minimum would be no use, so that minimum, with the frame
    // added, can raise the limit.
    const int useful = std::max(kUsefulViewSide, minimumSizeHint().width() + frame.width());
    const ViewPlacement placed =
        PlaceViewWindow(rect(screen), rect(mainFrame), kPreferredWidth + frame.width(),
                        kPreferredHeight + frame.height(), useful, kGap);
    // The placement may shift the main window to make room; it is moved only if its rectangle
    // really changed.
    if (placed.main != rect(mainFrame))
        main->move(placed.main.x, placed.main.y);
    setGeometry(QRect(QPoint(placed.view.x, placed.view.y) + inset,
                      QSize(placed.view.width, placed.view.height) - frame));
}

void ViewWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    KeepPlace();
}

void ViewWindow::KeepPlace() {
    // Until Open has placed the window, its geometry means nothing and must not overwrite the
    // stored place. The frame's rectangle is stored, as PlaceBesideParent expects.
    if (placed_)
        StorePlace(QStringLiteral("windows/view"), frameGeometry());
}

// The choices of the last run, and every change kept for the next.
void ViewWindow::KeepChoices() {
    if (const auto shown = StoredInt(QStringLiteral("view/show"), 0, kSideBySide))
        ShowBox->setCurrentIndex(*shown);
    if (const auto zoom = StoredInt(QStringLiteral("view/zoom"), 0, kFitIndex))
        ZoomBox->setCurrentIndex(*zoom);
    if (const auto pal = StoredBool(QStringLiteral("view/pal")))
        PalBox->setChecked(*pal);
    if (const auto grid = StoredBool(QStringLiteral("view/grid")))
        GridBox->setChecked(*grid);
    // Connected after the boxes are set, so that restoring does not write the same values back.
    connect(ShowBox, &QComboBox::currentIndexChanged, this,
            [](int index) { Store(QStringLiteral("view/show"), index); });
    connect(ZoomBox, &QComboBox::currentIndexChanged, this,
            [](int index) { Store(QStringLiteral("view/zoom"), index); });
    connect(PalBox, &QCheckBox::toggled, this,
            [](bool on) { Store(QStringLiteral("view/pal"), on); });
    connect(GridBox, &QCheckBox::toggled, this,
            [](bool on) { Store(QStringLiteral("view/grid"), on); });
}

void ViewWindow::SetFigures(const QualityFigures& figures) {
    FiguresLabel->setText(FiguresText(figures.outputDifference, figures.workDifference));
    StructureLabel->setText(StructureFiguresText(figures.outputStructure, figures.workStructure));
}

void ViewWindow::ClearFigures() {
    FiguresLabel->clear();
    StructureLabel->clear();
}

// The position in the returned list is the slot on the canvas, the value the picture's index: the
// output alone is slot 0, but slot 2 side by side. The clamp keeps the index within the three
// pictures even if the box has no current entry.
std::vector<int> ViewWindow::ShownIndices() const {
    const int shown = ShowBox->currentIndex();
    if (shown == kSideBySide)
        return {kInput, kWork, kOutput};
    return {std::clamp(shown, 0, 2)};
}

void ViewWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Catches up on pictures that SetPictures received while the window was hidden.
    if (stale_)
        Relayout();
}

// Rebuilds the canvas from the pictures, the boxes and the viewport's size. shownIndices_ is set
// here, together with the layout, so that ShowHover and Mark read slots by the layout on view.
void ViewWindow::Relayout() {
    stale_ = false;
    shownIndices_ = ShownIndices();
    std::vector<PictureSize> sizes;
    std::vector<const Picture*> pictures;
    std::vector<QString> captions;
    for (int index : shownIndices_) {
        const Picture& picture = pictures_[static_cast<std::size_t>(index)];
        sizes.push_back({picture.width, picture.height});
        pictures.push_back(&picture);
        captions.push_back(QString::fromLatin1(kCaptions[index]));
    }
    const bool fit = ZoomBox->currentIndex() == kFitIndex;
    const QSize viewport = Scroll->viewport()->size();
    const ViewScale scale =
        fit ? FitScale(sizes, PalBox->isChecked(), viewport.width(), viewport.height())
            : ZoomScale(ZoomBox->currentIndex() + 1, PalBox->isChecked());
    const ViewLayout layout = LayOutPictures(sizes, scale);
    // No bars under "Fit": a bar that appears would shrink the viewport from which the scale was
    // just worked out, and set off another layout.
    Scroll->setHorizontalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    Scroll->setVerticalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    Canvas->SetContent(layout, pictures, captions);
    // Under "Fit" the canvas covers at least the viewport; at a fixed zoom it has the layout's
    // size, and the scroll area scrolls what does not fit.
    Canvas->resize(fit ? QSize(std::max(layout.width, viewport.width()),
                               std::max(layout.height, viewport.height()))
                       : QSize(layout.width, layout.height));
}

void ViewWindow::ShowHover(std::optional<ViewHit> hit) {
    lastHover_ = hit;
    // The remembered hit can be older than the layout: slot 2 from side by side is out of range
    // once a single picture is shown. It then counts as no hit.
    if (!hit || hit->slot < 0 || hit->slot >= static_cast<int>(shownIndices_.size())) {
        InfoLabel->setText(IdleText());
        Canvas->SetHoveredCell(-1);
        return;
    }
    const int index = shownIndices_[static_cast<std::size_t>(hit->slot)];
    const int cell = CellAtPixel(hit->x, hit->y);
    // Set for each of the pictures, not only the output, as the canvas frames the same cell in all
    // that are shown.
    Canvas->SetHoveredCell(cell);
    if (index == kOutput && image_ && cell >= 0) {
        InfoLabel->setText(QString::fromStdString(CellInfoText(DescribeCell(*image_, cell))));
        return;
    }
    QString text = QStringLiteral("%1: pixel %2, %3")
                       .arg(QString::fromLatin1(kCaptions[index]))
                       .arg(hit->x)
                       .arg(hit->y);
    // Column first, then row, both from 0: with 40 columns, cell 85 reads "cell 5, 2".
    if (cell >= 0)
        text +=
            QStringLiteral(" - cell %1, %2").arg(cell % kScreenColumns).arg(cell / kScreenColumns);
    InfoLabel->setText(text);
}

void ViewWindow::Mark(std::optional<ViewHit> hit) {
    int charCode = -1;
    // The slot is translated to a picture first, since only the output picture is made of
    // characters. A click anywhere else leaves charCode at -1.
    if (hit && hit->slot >= 0 && hit->slot < static_cast<int>(shownIndices_.size()) &&
        shownIndices_[static_cast<std::size_t>(hit->slot)] == kOutput && image_) {
        const int cell = CellAtPixel(hit->x, hit->y);
        if (cell >= 0)
            charCode = image_->ScreenCodes[static_cast<std::size_t>(cell)];
    }
    // A second click on the marked character, or a click beside the output, clears the marks.
    if (charCode == markedChar_)
        charCode = -1;
    markedChar_ = charCode;
    // image_ is read only for a charCode of 0 or more, which the test above gives only when there
    // is an image.
    markedCells_ = charCode < 0 ? std::vector<int>{} : CellsWithChar(*image_, charCode);
    Canvas->SetMarkedCells(markedCells_);
}

bool ViewWindow::eventFilter(QObject* watched, QEvent* event) {
    // A fixed zoom does not depend on the viewport, so only "Fit" needs a new layout. That resizes
    // the canvas and not the viewport, so it does not call itself again. The event is passed on in
    // either case.
    if (watched == Scroll->viewport() && event->type() == QEvent::Resize &&
        ZoomBox->currentIndex() == kFitIndex)
        Relayout();
    return QWidget::eventFilter(watched, event);
}

// The main window's side --------------------------------------------------------------------

namespace {

// Hands the view window the main window's pictures as they are now.
void Follow(TForm1& form, ViewWindow& view) {
    // The output picture renders the character image from the first Convert on.
    const bool converted = form.PopupMenu2->AutoPopup();
    view.SetPictures(form.Image1->Bitmap(), form.Image2->Bitmap(), form.Image3->Bitmap(),
                     converted ? form.CharImage.get() : nullptr);
}

} // namespace

ViewWindow* OpenedViewWindow(TForm1& form) {
    if (ViewWindow* view = FindViewWindow(form))
        return view;
    // The form becomes the parent: it owns the window, and FindViewWindow finds it through that
    // link. The view is also the connection's context, so the lambda is no longer called once the
    // view is gone.
    auto* view = new ViewWindow(&form);
    QObject::connect(&form, &TForm1::PicturesChanged, view, [&form, view] { Follow(form, *view); });
    // The signal tells only of later changes, so the pictures of this moment are handed over here.
    Follow(form, *view);
    // The figures of the pictures it is given, if they are known already.
    if (const QualityTools* q = form.Quality; q != nullptr && q->OutputDifference &&
                                              q->WorkDifference && q->OutputStructure &&
                                              q->WorkStructure)
        view->SetFigures(QualityFigures{*q->OutputDifference, *q->WorkDifference,
                                        *q->OutputStructure, *q->WorkStructure});
    return view;
}

void AttachViewWindow(TForm1& form) {
    // The window itself is made when it is first opened, so that it costs nothing at start.
    const auto open = [&form](ViewWindow::Shown which) {
        ViewWindow* view = OpenedViewWindow(form);
        // Also for a window that existed before, so that it opens on the pictures as they are now.
        Follow(form, *view);
        view->Open(which);
    };
    QAction* viewAction = form.PopupMenu2->addAction(QStringLiteral("View..."));
    QObject::connect(viewAction, &QAction::triggered, &form, [open] { open(ViewWindow::kOutput); });
    const std::pair<PictureBox*, ViewWindow::Shown> panes[] = {{form.Image1, ViewWindow::kInput},
                                                               {form.Image2, ViewWindow::kWork},
                                                               {form.Image3, ViewWindow::kOutput}};
    for (const auto& [pane, which] : panes) {
        // The lambda keeps its own copy, as panes ends with this function while the connection
        // lives on.
        const ViewWindow::Shown shown = which;
        QObject::connect(pane, &PictureBox::DoubleClick, &form, [open, shown] { open(shown); });
    }
}

ViewWindow* FindViewWindow(const TForm1& form) {
    // Looks by type among the form's direct children and gives null until the window has been
    // made.
    return form.findChild<ViewWindow*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace mosaikon
