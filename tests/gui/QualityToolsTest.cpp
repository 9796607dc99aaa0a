// The difference figures in the output picture's tool tip and Reduce by the cluster method
// from the output picture's context menu, driven through the real controls.
#include "GuiTestSupport.h"

#include "app/QualityTools.h"
#include "app/ViewWindow.h"
#include "charimage/CharsetCluster.h"
#include "load/LoadForm.h"
#include "palette/PaletteModel.h"
#include "palette/PicturePane.h"
#include "reduce/PictureDifference.h"
#include "reduce/PictureStructure.h"
#include "widgets/StatusBar.h"
#include "widgets/TrackBar.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace mosaikon::testing {
namespace {

// Drives the main window through Process, Convert and either way of reducing, and holds the tool
// tip and the view window's labels against figures worked out independently from the input picture
// in Image1, the work picture in Image2 and the output picture in Image3. The expected reductions
// are run on copies of form1->CharImage, so they have to be made after Convert and before the
// control that changes the original. The long test is one chain: each step leaves the state that
// the next one starts from.
class QualityToolsTest : public PhotoWindowsTest {
protected:
    // Opens the output picture's context menu as a right click does.
    void OpenOutputMenu() {
        // A failed ASSERT in this helper leaves only the helper, not the test that called it.
        RightClick(form1->Image3);
        ASSERT_TRUE(form1->PopupMenu2->isVisible());
    }

    // The figures computed afresh from the three pictures.
    QualityFigures Expected() const {
        const Picture& input = form1->Image1->Bitmap();
        // The results are dereferenced unchecked, so the pictures must already be there, as they
        // are after Convert. The fields are filled by position: output before work, differences
        // before structures.
        return {*PictureDifference(input, form1->Image3->Bitmap()),
                *PictureDifference(input, form1->Image2->Bitmap()),
                *PictureStructure(input, form1->Image3->Bitmap()),
                *PictureStructure(input, form1->Image2->Bitmap())};
    }

    // The view window's status line shows the same figures.
    void ExpectViewFigures(const ViewWindow* view) const {
        const QualityFigures f = Expected();
        EXPECT_EQ(view->FiguresLabel->text(),
                  QStringLiteral("Difference: %1 - work picture: %2")
                      .arg(QString::fromStdString(DifferenceText(f.outputDifference)),
                           QString::fromStdString(DifferenceText(f.workDifference))));
        EXPECT_EQ(view->StructureLabel->text(),
                  QStringLiteral("Structure: %1 - work picture: %2")
                      .arg(QString::fromStdString(StructureText(f.outputStructure)),
                           QString::fromStdString(StructureText(f.workStructure))));
    }

    QString ExpectedToolTip() const { return FiguresToolTip(Expected()); }
};

TEST_F(QualityToolsTest, ToolTipTextHasTheDifferencesWithTwoDecimalsAndTheStructuresWithFour) {
    // 11.2351 becomes 11.24, which shows rounding rather than cutting off; the other three figures
    // round down.
    EXPECT_EQ(FiguresToolTip({14.734, 11.2351, 0.42514, 0.48124}),
              "Difference: 14.73\nDifference of the work picture: 11.24\nStructure: "
              "0.4251\nStructure of the work picture: 0.4812");
}

TEST_F(QualityToolsTest, FiguresAfterConvertAndReduceByClusterFromTheMenu) {
    EXPECT_TRUE(form1->Image3->toolTip().isEmpty());
    LoadAndProcess("chelsea.png");
    form1->TrackBar1->SetPosition(128);
    form1->Button3->click();
    // With 128 characters or fewer there would be nothing to reduce, and the comparisons below
    // would prove nothing.
    ASSERT_GT(form1->CharImage->GetCharCount(), 128);
    EXPECT_EQ(form1->Image3->toolTip(), ExpectedToolTip());
    ASSERT_TRUE(form1->Quality->OutputDifference.has_value());
    ViewWindow* view = OpenedViewWindow(*form1);
    ASSERT_NE(view, nullptr);
    ExpectViewFigures(view);
    // indexOf gives -1 for a text not found, so the output picture's structure has to start with
    // "0."; the work picture's line reads differently and cannot match.
    EXPECT_NE(form1->Image3->toolTip().indexOf("Structure: 0."), -1);

    // What each method makes of the converted image.
    C64CharImage merged = *form1->CharImage;
    ReduceToFit(merged, 128);
    Picture mergedPicture;
    DrawCharImage(merged, mergedPicture, VicePreset());
    C64CharImage clustered = *form1->CharImage;
    // Clustering is also given the input picture and the palette, which merging above does
    // without. The preset palette fits here because the test never edits the form's own.
    ClusterToFit(clustered, form1->Image1->Bitmap(), VicePreset());
    Picture clusteredPicture;
    DrawCharImage(clustered, clusteredPicture, VicePreset());

    OpenOutputMenu();
    QMenu* menu = form1->PopupMenu2;
    EXPECT_EQ(menu->actions().value(0)->text(), "Copy bmp to clipboard");
    QAction* cluster = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == "Reduce (cluster)")
            cluster = action;
    ASSERT_NE(cluster, nullptr);
    EXPECT_EQ(cluster, form1->Quality->ReduceCluster);
    EXPECT_TRUE(cluster->isEnabled());
    // The position is in the menu's own coordinates. Clicking there instead of triggering the
    // action also tests that the menu closes on a choice.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(cluster).center());
    EXPECT_FALSE(menu->isVisible());

    EXPECT_EQ(form1->CharImage->GetCharCount(), clustered.GetCharCount());
    // Equal counts could still hide different groupings; the screen codes tell which character
    // each cell got.
    EXPECT_EQ(form1->CharImage->ScreenCodes, clustered.ScreenCodes);
    EXPECT_EQ(form1->Image3->Bitmap(), clusteredPicture);
    EXPECT_EQ(form1->StatusBar1->PanelText(1),
              QStringLiteral("Charset size: %1").arg(clustered.GetCharCount()));
    EXPECT_TRUE(form1->Button4->isEnabled());
    EXPECT_FALSE(form1->Button6->isEnabled());
    EXPECT_EQ(form1->Image3->toolTip(), ExpectedToolTip());
    ExpectViewFigures(view);
    const double reduced = *form1->Quality->OutputDifference;
    // Both reductions started from the same converted image, so their differences from the input
    // can be compared; a tie passes.
    EXPECT_LE(reduced, *PictureDifference(form1->Image1->Bitmap(), mergedPicture));

    // With Reduce disabled, so is its second way.
    OpenOutputMenu();
    EXPECT_FALSE(cluster->isEnabled());
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(form1->CharImage->ScreenCodes, clustered.ScreenCodes);

    // A new Process leaves the figures behind.
    form1->Button2->click();
    EXPECT_TRUE(form1->Image3->toolTip().isEmpty());
    EXPECT_TRUE(view->FiguresLabel->text().isEmpty());
    EXPECT_TRUE(view->StructureLabel->text().isEmpty());
    // The figures described the previous output, so they become empty rather than zero, which
    // would read as a perfect match.
    EXPECT_FALSE(form1->Quality->OutputDifference.has_value());
    EXPECT_FALSE(form1->Quality->OutputStructure.has_value());
}

TEST_F(QualityToolsTest, TheReduceButtonStillMerges) {
    LoadAndProcess("coffee.png");
    form1->TrackBar1->SetPosition(128);
    form1->Button3->click();
    ASSERT_GT(form1->CharImage->GetCharCount(), 128);
    C64CharImage merged = *form1->CharImage;
    ReduceToFit(merged, 128);
    form1->Button6->click();
    // Here the expectation comes from ReduceToFit, so a button wired to the cluster method would
    // show up in the codes or the charset.
    EXPECT_EQ(form1->CharImage->ScreenCodes, merged.ScreenCodes);
    EXPECT_EQ(form1->CharImage->Charset, merged.Charset);
    EXPECT_EQ(form1->Image3->toolTip(), ExpectedToolTip());
}

} // namespace
} // namespace mosaikon::testing
