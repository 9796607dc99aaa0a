/*
 * Measures how far the work and output pictures are from the input picture, and offers the cluster
 * reduction in the output pane's menu. ShowFigures runs after Convert and Reduce and passes its
 * results to the pane's tooltip and the view window; ClearFigures must run whenever the input or
 * work picture changes. The prepared input data and the work figures are kept between calls, so a
 * further reduction measures only the output anew. While an opened logo is shown there are no
 * figures and no cluster reduction.
 */
#include "app/QualityTools.h"

#include "app/LogoCommands.h"
#include "app/Main.h"
#include "app/ViewWindow.h"
#include "charimage/CharsetCluster.h"
#include "palette/PicturePane.h"
#include "reduce/PictureDifference.h"

#include <QAction>
#include <QPushButton>

namespace mosaikon {

QString FiguresToolTip(const QualityFigures& f) {
    // One arg() call with four texts replaces the markers in a single pass, so a percent sign
    // inside a text is not taken for a marker.
    return QStringLiteral("Difference: %1\nDifference of the work picture: %2\nStructure: "
                          "%3\nStructure of the work picture: %4")
        .arg(QString::fromStdString(DifferenceText(f.outputDifference)),
             QString::fromStdString(DifferenceText(f.workDifference)),
             QString::fromStdString(StructureText(f.outputStructure)),
             QString::fromStdString(StructureText(f.workStructure)));
}

QualityTools::QualityTools(TForm1& form) : QObject(&form), form_(form) {
    ReduceCluster = form.PopupMenu2->addAction(QStringLiteral("Reduce (cluster)"));
    ReduceCluster->setToolTip(QStringLiteral("Choose the chars that keep the picture closest"));
    ReduceCluster->setEnabled(false);
    // Button6 is switched in several places of the window, so the entry copies its state each time
    // the menu opens.
    connect(form.PopupMenu2, &QMenu::aboutToShow, this,
            [this] { ReduceCluster->setEnabled(form_.Button6->isEnabled() && !OpenedLogo()); });
    connect(ReduceCluster, &QAction::triggered, this, [this] {
        if (form_.Button6->isEnabled() && !OpenedLogo())
            form_.ReduceWith(ReduceMethod::Cluster);
    });
}

bool QualityTools::OpenedLogo() const {
    // Logos is still null while the window's constructor makes this object.
    return form_.Logos != nullptr && form_.Logos->ShowsOpenedLogo();
}

void QualityTools::ShowFigures() {
    if (OpenedLogo()) {
        ClearFigures();
        return;
    }
    // Empty means that ClearFigures ran since the last measurement, or that none was made yet.
    if (inputLab_.empty()) {
        inputLab_ = BlurredLab(form_.Image1->Bitmap());
        inputStructure_ = PrepareStructure(form_.Image1->Bitmap());
    }
    OutputDifference = PictureDifference(inputLab_, form_.Image3->Bitmap());
    OutputStructure = PictureStructure(inputStructure_, form_.Image3->Bitmap());
    if (!WorkDifference || !WorkStructure) {
        WorkDifference = PictureDifference(inputLab_, form_.Image2->Bitmap());
        WorkStructure = PictureStructure(inputStructure_, form_.Image2->Bitmap());
    }
    ViewWindow* view = FindViewWindow(form_);
    // All four or none: a single missing figure clears the rest, so a partial set is not shown.
    if (OutputDifference && WorkDifference && OutputStructure && WorkStructure) {
        const QualityFigures figures{*OutputDifference, *WorkDifference, *OutputStructure,
                                     *WorkStructure};
        form_.Image3->setToolTip(FiguresToolTip(figures));
        if (view != nullptr)
            view->SetFigures(figures);
    } else {
        ClearFigures();
    }
}

void QualityTools::ClearFigures() {
    OutputDifference.reset();
    WorkDifference.reset();
    OutputStructure.reset();
    WorkStructure.reset();
    inputLab_.clear();
    inputStructure_ = StructureSide();
    form_.Image3->setToolTip(QString());
    if (ViewWindow* view = FindViewWindow(form_))
        view->ClearFigures();
}

} // namespace mosaikon
