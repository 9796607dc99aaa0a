#include "app/QualityTools.h"

#include "app/LogoCommands.h"
#include "app/Main.h"
#include "app/ViewWindow.h"
#include "app/widgets/PictureBox.h"
#include "charimage/CharsetCluster.h"
#include "reduce/PictureDifference.h"

#include <QAction>
#include <QPushButton>

namespace mosaikon {

QString DifferenceToolTip(double output, double work) {
    return QStringLiteral("Difference: %1\nDifference of the work picture: %2")
        .arg(QString::fromStdString(DifferenceText(output)),
             QString::fromStdString(DifferenceText(work)));
}

QualityTools::QualityTools(TForm1& form) : QObject(&form), form_(form) {
    ReduceCluster = form.PopupMenu2->addAction(QStringLiteral("Reduce (cluster)"));
    ReduceCluster->setToolTip(QStringLiteral("Choose the chars that keep the picture closest"));
    ReduceCluster->setEnabled(false);
    connect(form.PopupMenu2, &QMenu::aboutToShow, this,
            [this] { ReduceCluster->setEnabled(form_.Button6->isEnabled() && !OpenedLogo()); });
    connect(ReduceCluster, &QAction::triggered, this, [this] {
        if (form_.Button6->isEnabled() && !OpenedLogo())
            form_.ReduceWith(ReduceMethod::Cluster);
    });
}

bool QualityTools::OpenedLogo() const {
    return form_.Logos != nullptr && form_.Logos->ShowsOpenedLogo();
}

void QualityTools::ShowFigures() {
    if (OpenedLogo()) {
        ClearFigures();
        return;
    }
    if (inputLab_.empty())
        inputLab_ = BlurredLab(form_.Image1->Bitmap());
    OutputDifference = PictureDifference(inputLab_, form_.Image3->Bitmap());
    if (!WorkDifference)
        WorkDifference = PictureDifference(inputLab_, form_.Image2->Bitmap());
    ViewWindow* view = FindViewWindow(form_);
    if (OutputDifference && WorkDifference) {
        form_.Image3->setToolTip(DifferenceToolTip(*OutputDifference, *WorkDifference));
        if (view != nullptr)
            view->SetFigures(*OutputDifference, *WorkDifference);
    } else {
        ClearFigures();
    }
}

void QualityTools::ClearFigures() {
    OutputDifference.reset();
    WorkDifference.reset();
    inputLab_.clear();
    form_.Image3->setToolTip(QString());
    if (ViewWindow* view = FindViewWindow(form_))
        view->ClearFigures();
}

} // namespace mosaikon
