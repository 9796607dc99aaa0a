// "Best colours" in the work picture's context menu, driven through the real controls: the
// search's codes selected in the register groups, progress shown meanwhile, and a search
// ended by its Cancel button, by a new Process and by closing the main window.
#include "GuiTestSupport.h"

#include "app/BestColours.h"
#include "charimage/RegisterSearch.h"
#include "load/LoadForm.h"
#include "palette/PicturePane.h"
#include "reduce/PictureDifference.h"
#include "widgets/RadioGroup.h"
#include "widgets/StatusBar.h"
#include "widgets/TrackBar.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace mosaikon::testing {
namespace {

class BestColoursTest : public PhotoWindowsTest {
protected:
    // Opens the work picture's context menu and clicks the entry.
    void ClickBestColours() {
        RightClick(form1->Image2);
        QMenu* menu = form1->PopupMenu1;
        ASSERT_TRUE(menu->isVisible());
        QAction* best = form1->Best->Action;
        ASSERT_TRUE(menu->actions().contains(best));
        EXPECT_EQ(best->text(), "Best colours");
        ASSERT_TRUE(best->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(best).center());
        EXPECT_FALSE(menu->isVisible());
    }

    RegisterChoice Selected() const {
        return {form1->RadioGroup1->ItemIndex(), form1->RadioGroup2->ItemIndex(),
                form1->RadioGroup3->ItemIndex()};
    }
};

bool Same(const RegisterChoice& a, const RegisterChoice& b) {
    return a.background == b.background && a.multicolor1 == b.multicolor1 &&
           a.multicolor2 == b.multicolor2;
}

TEST_F(BestColoursTest, SelectsTheSearchsCodesAndNothingElseChanges) {
    LoadAndProcess("chelsea.png");
    form1->TrackBar1->SetPosition(128);
    form1->Button3->click();
    const RegisterChoice proposal = Selected();
    const Picture output = form1->Image3->Bitmap();
    const QString status = form1->StatusBar1->PanelText(0);
    const int chars = form1->CharImage->GetCharCount();

    // The codes the engine finds for what the window holds, judged after merging.
    const auto expected =
        SearchRegisters(form1->Image1->Bitmap(), form1->Image2->Bitmap(), form1->WorkPalette,
                        proposal, {form1->RadioGroup5->ItemIndex(), 128, ReduceMethod::Merge},
                        LogoObjective(form1->Image1->Bitmap(), kDefaultStructureWeight));
    ASSERT_TRUE(expected.has_value());
    ASSERT_FALSE(Same(expected->registers, proposal)) << "the photo's proposal is not its best";

    QSignalSpy clicks1(form1->RadioGroup1, &RadioGroup::Click);
    QSignalSpy finished(form1->Best, &BestColours::Finished);
    ClickBestColours();
    ASSERT_TRUE(form1->Best->Running());
    ASSERT_TRUE(form1->Best->Progress);
    EXPECT_TRUE(form1->Best->Progress->isVisible());
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(finished.front().front().toBool());
    EXPECT_FALSE(form1->Best->Running());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !form1->Best->Progress; }));

    EXPECT_TRUE(Same(Selected(), expected->registers));
    EXPECT_EQ(clicks1.size(), expected->registers.background != proposal.background ? 1 : 0);
    EXPECT_DOUBLE_EQ(form1->Best->LastResult->judged.objective, expected->judged.objective);
    // Convert has not run: the output picture and the status bar are as they were.
    EXPECT_EQ(form1->Image3->Bitmap(), output);
    EXPECT_EQ(form1->StatusBar1->PanelText(0), status);
    EXPECT_EQ(form1->CharImage->GetCharCount(), chars);

    // Convert and Reduce with the chosen codes give the figure the search promised.
    form1->Button3->click();
    form1->Button6->click();
    EXPECT_NEAR(*PictureDifference(form1->Image1->Bitmap(), form1->Image3->Bitmap()),
                expected->judged.difference, 1e-9);
}

TEST_F(BestColoursTest, CancelButtonNewProcessAndClosingEndTheSearch) {
    LoadAndProcess("coffee.png");
    const RegisterChoice proposal = Selected();
    QSignalSpy finished(form1->Best, &BestColours::Finished);

    // The progress window's Cancel.
    ClickBestColours();
    ASSERT_TRUE(form1->Best->Progress);
    form1->Best->Progress->findChild<QPushButton*>()->click();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.back().front().toBool());
    EXPECT_FALSE(form1->Best->Running());
    QTest::qWait(50);
    EXPECT_TRUE(Same(Selected(), proposal));

    // A new Process while it runs: the new proposal stays.
    form1->RadioGroup4->SetItemIndex(kDitherStevensonArce);
    ClickBestColours();
    form1->Button2->click();
    ASSERT_EQ(finished.size(), 2);
    EXPECT_FALSE(finished.back().front().toBool());
    const RegisterChoice processed = Selected();
    QTest::qWait(50);
    EXPECT_TRUE(Same(Selected(), processed));

    // Closing the main window ends it at once.
    ClickBestColours();
    ASSERT_TRUE(form1->Best->Running());
    form1->close();
    EXPECT_FALSE(form1->Best->Running());
    ASSERT_EQ(finished.size(), 3);
    EXPECT_FALSE(finished.back().front().toBool());
}

TEST_F(BestColoursTest, NotOfferedBeforeProcess) {
    RightClick(form1->Image2);
    // The work picture's menu opens only after Process; the entry is off until then.
    EXPECT_FALSE(form1->PopupMenu1->isVisible());
    EXPECT_FALSE(form1->Best->Action->isEnabled());
}

} // namespace
} // namespace mosaikon::testing
