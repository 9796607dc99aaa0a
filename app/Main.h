// The main window: the three picture panes, the commands Load, Process, Convert, Reduce,
// Save PRG and Save BMP, the colour panel, the charset size and the status bar, and the
// rules that enable and disable the commands as the user works through them.
#pragma once

#include "charimage/C64CharImage.h"
#include "charimage/CharsetCluster.h"
#include "reduce/ColorReduction.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

namespace mosaikon {

class AppWindows;
class TForm3;
class BestColours;
class Bevel;
class Clipboard;
class ColorList;
class CountList;
class ExportCommands;
class LogoCommands;
class PicturePane;
class PopupMenu;
class QualityTools;
class RadioGroup;
class StatusBar;
class TrackBar;

// The filter of the dialog that loads an input picture, and its "All files" entry.
const char* PictureFilter();
constexpr int kAllFilesFilterIndex = 4;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(AppWindows& windows);
    ~TForm1() override;

    // Controls, by their designer names.
    Bevel* Bevel1;
    Bevel* Bevel2;
    Bevel* Bevel3;
    Bevel* Bevel4;
    Bevel* Bevel5;
    Bevel* Bevel6;
    Bevel* Bevel7;
    Bevel* Bevel8;
    PicturePane* Image1; // input picture
    PicturePane* Image2; // work picture
    PicturePane* Image3; // output picture
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QPushButton* Button1; // Load
    QPushButton* Button2; // Process
    QPushButton* Button3; // Convert
    QPushButton* Button4; // Save PRG
    QPushButton* Button5; // Save BMP
    QPushButton* Button6; // Reduce
    QPushButton* Button7; // Palette
    QToolButton* SpeedButton1;
    RadioGroup* RadioGroup1; // $D021
    RadioGroup* RadioGroup2; // $D022
    RadioGroup* RadioGroup3; // $D023
    RadioGroup* RadioGroup4; // Dithering
    RadioGroup* RadioGroup5; // Resolution
    RadioGroup* RadioGroup6; // Brightness
    QFrame* Panel1;
    ColorList* ListView1;
    CountList* ListBox1;
    TrackBar* TrackBar1;
    StatusBar* StatusBar1;
    PopupMenu* PopupMenu1;
    QAction* Copybmptoclipboard1;
    PopupMenu* PopupMenu2;
    QAction* MenuItem1;
    ExportCommands* Exports;        // the output picture's export entries, owned by the window
    LogoCommands* Logos = nullptr;  // "Open logo...", owned by the window
    std::vector<QImage> ImageList1; // the 16 swatches of 13 x 13 pixels

    // The conversion state.
    std::unique_ptr<C64CharImage> CharImage;
    std::unique_ptr<Clipboard> ClipboardObject;
    int SavedBrightness = 0;
    Palette WorkPalette{};
    std::vector<std::string> ColorNames;
    // The difference figures and Reduce by the cluster method.
    QualityTools* Quality = nullptr;
    // "Best colours" in the work picture's context menu.
    BestColours* Best = nullptr;

    // Rebuilds the swatches from WorkPalette and repaints the colour list.
    void UpdateSwatches();

    void FormCreate();
    void FormShow();
    // Writes the colour names into the palette dialog's first column.
    void NameColours(TForm3& dialog) const;
    void FormDestroy();

    void Button1Click(); // Load
    void Button2Click(); // Process
    void Button3Click(); // Convert
    void Button4Click(); // Save PRG
    void Button5Click(); // Save BMP
    void Button6Click(); // Reduce
    // Reduce by either method (the Reduce button merges).
    void ReduceWith(ReduceMethod method);
    void Button7Click(); // Palette
    void RadioGroup4Click();
    void RadioGroup6Click();
    void TrackBar1Change();
    void SpeedButton1Click();
    void Copybmptoclipboard1Click();
    void MenuItem1Click();

    // Load from the point where the open dialog has given a file name and filter index.
    void LoadPictureFile(const QString& fileName, int filterIndex);

    // Process, after the pass.
    void ShowColorCounts(const PixelCounts& counts);
    void ChooseRegisterColors(const PixelCounts& counts);

signals:
    // The input, work or output picture has changed (Load, Process, Convert, Reduce).
    void PicturesChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateControls();

    AppWindows& windows_;
    bool shown_ = false;
};

} // namespace mosaikon
