// How close the output picture is to the input picture, shown in the output picture's tool
// tip and in the view window after Convert and Reduce, and the second way to Reduce, by the
// cluster method, from the output picture's context menu.
#pragma once

#include <QObject>
#include <QString>

#include "reduce/PictureDifference.h"
#include "reduce/PictureStructure.h"

#include <optional>
#include <vector>

class QAction;

namespace mosaikon {

class TForm1;

// How close the output and the work picture are to the input picture.
struct QualityFigures {
    double outputDifference;
    double workDifference;
    double outputStructure;
    double workStructure;
};

// "Difference: 12.65", "Difference of the work picture: 11.77", "Structure: 0.4251" and
// "Structure of the work picture: 0.4812", one per line.
QString FiguresToolTip(const QualityFigures& figures);

class QualityTools : public QObject {
    Q_OBJECT

public:
    // Adds "Reduce (cluster)" to the output picture's context menu, enabled whenever Reduce
    // is, unless the output picture is a logo opened from a file.
    explicit QualityTools(TForm1& form);

    // After Convert and Reduce: the difference and structure figures of the output and the
    // work picture against the input picture, into the output picture's tool tip and the
    // view window's status line.
    void ShowFigures();
    // When the input or work picture changes: the figures no longer hold.
    void ClearFigures();

    QAction* ReduceCluster = nullptr;
    std::optional<double> OutputDifference;
    std::optional<double> WorkDifference;
    std::optional<double> OutputStructure;
    std::optional<double> WorkStructure;

private:
    // A logo opened from a file is no conversion of the input picture: no figures, and
    // nothing to cluster against.
    bool OpenedLogo() const;

    TForm1& form_;
    // The input picture blurred and in CIELAB, and its side of the structure figure. They
    // and the work picture's figures hold until the figures are cleared, as the input and
    // work pictures change only then.
    std::vector<Lab> inputLab_;
    StructureSide inputStructure_;
};

} // namespace mosaikon
