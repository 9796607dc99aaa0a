// A closer look at the three pictures: a resizable window beside the main window that shows
// the input, work and output pictures one at a time or side by side, enlarged by whole
// numbers or fitted, with the PAL pixel shape and the grid of the cells if asked. Hovering
// over the output picture describes the cell under the mouse; a click marks every cell that
// uses the same character. The main window hands it every new picture.
#pragma once

#include "app/QualityTools.h"
#include "charimage/C64CharImage.h"
#include "charimage/ScreenLayout.h"
#include "charimage/ViewGeometry.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QScrollArea;

namespace mosaikon {

class TForm1;

// The pictures as laid out, with the grid and the marked cells drawn over them.
class ViewCanvas : public QWidget {
    Q_OBJECT

public:
    explicit ViewCanvas(QWidget* parent = nullptr);

    // The pictures to draw, one per slot of the layout, with their captions.
    void SetContent(const ViewLayout& layout, const std::vector<const Picture*>& pictures,
                    const std::vector<QString>& captions);
    void SetGrid(bool on);
    // Cells (0-999) marked on every picture.
    void SetMarkedCells(std::vector<int> cells);
    const std::vector<int>& MarkedCells() const { return marked_; }
    // The cell under the mouse, outlined on every picture; -1 for none.
    void SetHoveredCell(int cell);
    // The area of the screen the logo fills, framed on every picture of the screen; nothing
    // for none.
    void SetArea(std::optional<CellArea> area);
    const std::optional<CellArea>& Area() const { return area_; }

    const ViewLayout& Layout() const { return layout_; }
    bool Grid() const { return grid_; }

signals:
    // The picture pixel under the mouse: slot -1 when it is over no picture.
    void Hovered(int slot, int x, int y);
    void Clicked(int slot, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The picture pixel under the mouse; slot -1 when there is none.
    ViewHit HitAt(const QMouseEvent* event) const;

    ViewLayout layout_;
    std::vector<QImage> scaled_;
    std::vector<QString> captions_;
    std::vector<int> marked_;
    int hovered_ = -1;
    bool grid_ = false;
    std::optional<CellArea> area_;
};

class ViewWindow : public QWidget {
    Q_OBJECT

public:
    // The pictures, in the order of the "Show" choice.
    enum Shown { kInput = 0, kWork = 1, kOutput = 2, kSideBySide = 3 };
    // Index of "Fit" in the zoom choice (after 1x to 6x).
    static constexpr int kFitIndex = kMaxZoom;

    explicit ViewWindow(QWidget* parent = nullptr);
    ~ViewWindow() override;

    // New pictures; `image` is the character image the output picture renders, or null while
    // there is none. Marks from an earlier character image are dropped.
    void SetPictures(const Picture& input, const Picture& work, const Picture& output,
                     const C64CharImage* image);
    // Shows the window (raised) with `which` picture, unless side by side is chosen.
    void Open(Shown which);

    // The closeness figures of the output picture and of the work picture to the input picture,
    // shown at the right of the status line until cleared: the difference figures, and the
    // structure figures beside them.
    void SetFigures(const QualityFigures& figures);
    void ClearFigures();

    int MarkedChar() const { return markedChar_; }
    const std::vector<int>& MarkedCells() const { return markedCells_; }
    const Picture& ShownPicture(Shown which) const { return pictures_[which]; }

    QComboBox* ShowBox;
    QComboBox* ZoomBox;
    QCheckBox* PalBox;
    QCheckBox* GridBox;
    QScrollArea* Scroll;
    ViewCanvas* Canvas;
    QLabel* InfoLabel;
    QLabel* FiguresLabel;
    QLabel* StructureLabel;

    // The text of the status line when the mouse is over no picture.
    static QString IdleText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Relayout();
    // Beside the main window (see PlaceViewWindow), or where it was in the last run.
    void PlaceBesideParent();
    void KeepPlace();
    void KeepChoices();
    void ShowHover(std::optional<ViewHit> hit);
    void Mark(std::optional<ViewHit> hit);
    std::vector<int> ShownIndices() const;

    std::array<Picture, 3> pictures_;
    std::optional<C64CharImage> image_;
    std::vector<int> shownIndices_;
    std::optional<ViewHit> lastHover_;
    bool placed_ = false;
    bool stale_ = false; // new pictures not laid out yet
    int markedChar_ = -1;
    std::vector<int> markedCells_;
};

// Puts "View..." into the output picture's context menu and opens the view window on it and
// on a double click on any of the three panes. The window is made when it is first opened
// (OpenedViewWindow); from then on it is handed the pictures whenever the main window
// changes them.
void AttachViewWindow(TForm1& form);
// The main window's view window, made (hidden, with the pictures and figures of the moment)
// if there is none yet.
ViewWindow* OpenedViewWindow(TForm1& form);
// The view window of the main window, or null before it was first made.
ViewWindow* FindViewWindow(const TForm1& form);

} // namespace mosaikon
