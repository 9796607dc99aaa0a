// The studio: one window with every choice of the road on a panel, where each change runs
// the road again off the GUI thread and shows the new logo as soon as it is there. It starts
// from a picture file (or the main window's input picture) and its own copy of the choices;
// nothing it does changes the main window. Its saves write exactly the logo it shows.
#pragma once

#include "app/ExportCommands.h"
#include "app/studio/AutoPalette.h"
#include "app/studio/StudioHistory.h"
#include "app/studio/StudioRunner.h"
#include "charimage/AreaDrag.h"
#include "charimage/ViewGeometry.h"
#include "road/Road.h"

#include <QEvent>
#include <QMainWindow>
#include <QPoint>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QMouseEvent;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTimer;

namespace mosaikon {

class CharsetView;
class LayoutPanel;
class StudioEdits;
class StudioOpenLogo;
class SwatchRow;
class ViewCanvas;

// Where the studio starts: a picture file and choices (nothing: the defaults), or a picture
// drawn already.
struct StudioStart {
    QString pictureFile;
    std::shared_ptr<const KitImage> picture; // decoded already; else pictureFile is loaded
    std::shared_ptr<const Picture> pane;     // when there is no picture to place
    RoadChoices choices;
    QString paletteName;          // the palette file the choices' palette came from, if any
    bool autoPalette = false;     // "Auto": the preset the picture is made of
    int formatHint = kFormatNone; // the decoder tried first for pictureFile
    QString fontFile;             // the file the layout's font came from, if any
    // The logo edited by hand (a project's) shown in place of the road's, its locks in the
    // choices; null for the road's logo.
    std::shared_ptr<const EditableLogo> edited;
};

class StudioWindow : public QMainWindow {
    Q_OBJECT

public:
    // The pictures in the view, in this order.
    enum Shown { kInput = 0, kWork = 1, kOutput = 2 };
    // Index of "Fit" in the zoom choice (after 1x to 6x).
    static constexpr int kFitIndex = kMaxZoom;
    // The entries of the palette choice: the presets, the preset the picture is made of, then
    // a palette file.
    enum PaletteEntry { kVice = 0, kCcs = 1, kPepto = 2, kAuto = 3, kPaletteFile = 4 };

    explicit StudioWindow(QWidget* parent = nullptr);
    // Ends a run going on at once.
    ~StudioWindow() override;

    // Starts again from the picture and choices given; a picture file that cannot be read is
    // reported in a box and leaves the studio as it was. False then.
    bool Begin(const StudioStart& start);
    // Opens a picture file with the studio's choices; false (after the box) when it cannot.
    bool OpenPicture(const QString& fileName);
    // Opens a project: its picture with its choices. A project that cannot be read, or whose
    // picture is missing and not pointed at, is told in a box and changes nothing; false then.
    bool OpenProject(const QString& fileName);
    // The project the studio's work was last opened from or saved to, if any.
    const QString& ProjectFile() const { return projectFile_; }
    StudioHistory* History() const { return history_; }

    // The choices as the panel holds them.
    RoadChoices Choices() const;
    // The logo shown (null before the first), and whether it is out of date: a change has
    // been made that its run has not answered yet.
    const RoadResult* Shown() const { return shown_.get(); }
    bool Stale() const { return stale_; }
    bool Busy() const { return runner_->Busy(); }
    const RoadFigures& Figures() const { return figures_; }
    const QString& PictureFile() const { return pictureFile_; }
    // The number of outputs shown so far (each new run's output counts once).
    int OutputsShown() const { return outputsShown_; }
    StudioRunner* Runner() const { return runner_; }

    // Controls, for the tests and the monkey.
    QRadioButton* FitButton;
    QRadioButton* OriginalButton;
    QCheckBox* KeepAspectBox;
    QSpinBox* OffsetXBox;
    QSpinBox* OffsetYBox;
    QComboBox* PaletteBox;
    QComboBox* DitherBox;
    QSlider* StrengthSlider;
    QLabel* StrengthLabel;
    QComboBox* MatchBox;
    QRadioButton* ProposalButton;
    QRadioButton* BestButton;
    QRadioButton* OwnButton;
    std::array<SwatchRow*, 3> RegisterRows{};
    QComboBox* ResolutionBox;
    QSpinBox* LimitBox;
    QComboBox* MethodBox;
    QComboBox* QualityBox; // "As chosen" or "Best": the best logo for the limit
    LayoutPanel* ScreenPanel;

    QComboBox* ZoomBox;
    QCheckBox* PalBox;
    QCheckBox* GridBox;
    QCheckBox* OutputOnlyBox;
    QPushButton* BeforeButton;
    QScrollArea* Scroll;
    ViewCanvas* Canvas;
    CharsetView* Charset;
    QScrollArea* CharsetScroll;
    QLabel* InfoLabel;
    QLabel* RedoLabel;
    QProgressBar* RedoProgress;

    QLabel* FileStatus;
    QLabel* CharsetStatus;
    QLabel* ModesStatus;
    QLabel* FiguresStatus;
    QLabel* StructureStatus;

    QAction* OpenAction;
    QAction* OpenProjectAction;
    QAction* SaveProjectAction;
    QAction* UndoAction;
    QAction* RedoAction;
    QAction* SavePrgAction;
    QAction* SaveRunnableAction;
    QAction* ExportAction;
    QAction* SavePngAction;
    QAction* SaveBmpAction;
    QAction* ZoomInAction;
    QAction* ZoomOutAction;
    QAction* FitAction;
    QAction* CopyCommandAction;

    // The mosaikon-cli command that makes exactly the logo of the panel's choices.
    QString ConverterCommandText() const;

    // The edit mode (StudioEdits): shows an edited logo with its figures in place of the one
    // shown, as a run's output is shown.
    StudioEdits* Edits = nullptr;
    void ShowEdited(const std::shared_ptr<const RoadResult>& result, const RoadFigures& figures);
    // The logo shown is one edited by hand (ShowEdited's), not a run's.
    bool ShowsEdited() const { return edited_; }
    // Sets the panel to the state and shows its logo: the one kept, or a new run's.
    void ApplyState(const PanelState& state);

    // "Open logo..." (StudioOpenLogo): a logo read from a file shown in place of a run's
    // output, with no picture; a smaller CharPad map's area (else the whole screen) is its
    // area. Opening a picture or a project ends it.
    StudioOpenLogo* Logos = nullptr;
    void ShowOpenedLogo(const QString& fileName, const C64CharImage& logo, const CellArea& area);
    bool ShowsOpenedLogo() const { return opened_.has_value(); }

    // Shows the input picture in place of the output picture while on.
    void SetBefore(bool on);
    bool Before() const { return before_; }
    // The pictures in the view's slots, left to right and row by row (kInput to kOutput).
    const std::vector<int>& ShownPictures() const { return shownPictures_; }
    // Pictures per row of the view.
    int PerRow() const { return perRow_; }

signals:
    // A new output is shown (the figures may follow).
    void OutputShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenus();
    QWidget* CreatePanel();
    QWidget* CreateView();
    void CreateStatus();

    // Every change of a choice lands here: the panel's rules, then a new run.
    void ChoicesChanged();
    void UpdatePanelRules();
    void Rerun();
    // Frames the area on the view (none for the whole screen).
    void ShowArea();
    void ShowOutput(std::uint64_t id, const std::shared_ptr<const RoadResult>& result);
    void ShowFigures(std::uint64_t id, const RoadFigures& figures);
    void ShowProgress(std::uint64_t id, RoadStep step, double done);
    void ShowRedoing();
    // Lays the view out again, the content's point at `anchor` of the viewport (its middle
    // when not given) staying there.
    void Relayout(std::optional<QPoint> anchor = std::nullopt);
    void UpdateStatus();
    void ShowOpenedStatus();
    void ShowCharset();
    void UpdateSaveActions();
    void ShowHover(std::optional<ViewHit> hit);
    void MarkChar(int charCode);
    // Zooms in or out by whole steps, about a point of the viewport (its middle when not given).
    void Zoom(int steps, std::optional<QPoint> anchor = std::nullopt);
    void PickRegister(int row, int code);
    void ChoosePaletteFile();
    // Puts the palette into the palette choice under the name, and chooses it.
    void SetCustomPalette(const Palette& palette, const QString& name);
    void SetOffsetRanges();
    SaveSubject Subject() const;
    // The panel as the history keeps it, and setting it back.
    PanelState CurrentState() const;
    void SetPanel(const RoadChoices& choices, const QString& paletteName,
                  const QString& fontFile = {}, bool autoPalette = false);
    void SetProjectFile(const QString& fileName);

    StudioRunner* runner_;
    StudioHistory* history_;
    RoadChoices requested_; // the choices of the latest run asked for
    int gesture_ = 0;       // the drag going on (of the slider or the picture), 0 for none
    int gestures_ = 0;
    QString projectFile_;
    RoadSource source_;
    QString pictureFile_;
    Palette filePalette_{};
    QString paletteFile_;
    int lastPaletteEntry_ = kVice;
    mutable AutoPalette autoPalette_; // asked by Choices() for "Auto"
    RegisterChoice own_{0, 0, 0};
    std::shared_ptr<const RoadResult> shown_;
    bool edited_ = false;        // the logo shown is edited by hand
    bool showingEdited_ = false; // ShowEdited is showing one
    RoadFigures figures_;
    bool stale_ = false;
    bool before_ = false;
    bool settingUp_ = false; // controls are being set from code: no runs yet
    int outputsShown_ = 0;
    int markedChar_ = -1;
    int savedMatch_ = -1; // the match chosen before Stevenson-Arce took the reduced one
    double structureWeight_ = kDefaultStructureWeight;
    QTimer* redoTimer_;
    ViewLayout layout_;
    ViewScale scale_;
    std::vector<int> shownPictures_;
    int perRow_ = 3;
    std::optional<QPoint> zoomAnchor_; // where in the viewport the next zoom keeps its point
    std::optional<QPoint> dragFrom_;
    QPoint dragOffset_;
    // Dragging the area by its edges: the edges held, where the drag began, the area then.
    AreaGrip areaGrip_;
    QPoint areaFrom_;
    CellArea areaStart_;
    // Handles the mouse on the view for the area; true when the event was the area's.
    bool AreaMouse(QMouseEvent* mouse, QEvent::Type type);
    std::optional<ViewHit> lastHover_;
    // The logo opened from a file, as it was opened, while the studio shows it.
    struct OpenedLogo {
        QString fileName;
        C64CharImage logo;
    };
    std::optional<OpenedLogo> opened_;
};

// Opens a studio for the main window's state (its input picture and choices), or brings the
// one it has to the front.
class TForm1;
StudioWindow* OpenStudio(TForm1& form);
// Puts "Studio..." into the work and output pictures' context menus and Ctrl+T on the main
// window.
void AttachStudio(TForm1& form);

} // namespace mosaikon
