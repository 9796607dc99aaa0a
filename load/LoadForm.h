// The load-picture dialog: decodes the chosen picture file and shows a 320 x 200 rendering
// of it, either a movable window over the picture at its own size ("Original") or the whole
// picture fitted into 320 x 200 ("200 * 320"), optionally keeping its aspect ratio.
#pragma once

#include "load/ImageKit.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mosaikon {

class Bevel;
class PicturePane;
class RadioGroup;
class UpDown;

class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent);
    ~TForm2() override;

    Bevel* Bevel1;
    PicturePane* Image1;
    QLabel* Label1;
    Bevel* Bevel2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label2;
    QLineEdit* Edit1;
    UpDown* UpDown1;
    QLineEdit* Edit2;
    UpDown* UpDown2;
    QCheckBox* CheckBox1;
    RadioGroup* RadioGroup5;
    QPushButton* Button2; // Done
    QPushButton* Button1; // Cancel
    // Beside the controls above: shown while the pane's picture is one whose file ends
    // before its picture data (the decoder filled the rest in).
    QLabel* CutOffLabel;

    std::unique_ptr<KitImage> SourceImage;
    QString PictureFileName;
    int FormatIndex = 0;
    int LastMouseX = 0;
    int LastMouseY = 0;

    // Runs FormShow, then shows the dialog modally; the result is QDialog::Accepted for Done.
    int ShowModal();
    // The main window's first show: a blank pane of its own size.
    void PreparePane();

    void FormCreate();
    void FormShow();
    void FormDestroy();
    void LoadPicture();
    void DrawPicture();

    void Edit1KeyDown(int key);
    void Edit1Exit();
    void UpDown1Click();
    void Edit2KeyDown(int key);
    void Edit2Exit();
    void UpDown2Click();
    void Image1MouseMove(Qt::MouseButtons buttons, int x, int y);
    void RadioGroup5Click();
    void CheckBox1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OffsetEntered(QLineEdit* edit, UpDown* upDown);

    QString shownFileName_; // the file of the picture the pane shows
    bool released_ = false; // that picture's memory was given back
};

} // namespace mosaikon
