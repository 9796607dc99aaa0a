// The About box: the product, its version and where the parts of a saved C64 program file
// land in the C64's memory.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace mosaikon {

class Bevel;

class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent);

    Bevel* Bevel1;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Copyright;
    QPushButton* OKButton;
    Bevel* Bevel2;
    QLabel* Label2;
    QLabel* Label1;

    // The summary of the program file's layout, eleven lines without a final line feed.
    static QString FormatSummary();

    void FormCreate();
    void OKButtonClick();
    // Shows the box modally, centred on the main window.
    int ShowModal();
};

} // namespace mosaikon
