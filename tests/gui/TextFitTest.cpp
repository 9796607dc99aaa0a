// Every caption, label, list row, grid text and status text fits its control, measured with
// the fonts the windows actually use, each control holding the widest text it can get.
#include "GuiTestSupport.h"

#include "about/About.h"
#include "load/LoadForm.h"
#include "palette/PaletteForm.h"
#include "widgets/Bevel.h"
#include "widgets/ColorLists.h"
#include "widgets/RadioGroup.h"
#include "widgets/StatusBar.h"
#include "widgets/StringGrid.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>

#include <set>
#include <string>

namespace mosaikon::testing {
namespace {

std::string Name(const QWidget* w, const QString& text) {
    return (w->window()->windowTitle() + " / " + w->metaObject()->className() + " \"" + text + "\"")
        .toStdString();
}

// The text, drawn from `room`'s left edge in `font`, ends inside `room` and is not taller.
void ExpectFits(const QWidget* w, const QString& text, const QFont& font, const QRect& room) {
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(text);
    EXPECT_LE(width, room.width())
        << Name(w, text) << " needs " << width << " px of " << room.width();
    EXPECT_LE(fm.height(), room.height())
        << Name(w, text) << " is " << fm.height() << " px high in " << room.height();
}

class TextFitTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        // The dialogs lay out their controls when first shown.
        for (QWidget* dialog :
             {static_cast<QWidget*>(windows->AboutBox), static_cast<QWidget*>(windows->Form2),
              static_cast<QWidget*>(windows->Form3)})
            dialog->show();
        QCoreApplication::processEvents();
    }
    std::vector<QWidget*> Windows() const {
        return {form1, windows->AboutBox, windows->Form2, windows->Form3};
    }
};

TEST_F(TextFitTest, TheWindowsUseTahoma) {
    // fonts-wine's Tahoma is registered at start where no Tahoma is installed; the About
    // box's "MS Sans Serif" is drawn with it too.
    for (QWidget* window : Windows()) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w->window() != window)
                continue; // context menus use the desktop's menu font; other windows
                          // lay themselves out
            EXPECT_EQ(QFontInfo(w->font()).family(), "Tahoma")
                << Name(w, w->objectName()) << " (install fonts-wine: scripts/install-deps)";
        }
    }
}

TEST_F(TextFitTest, ButtonCaptions) {
    int checked = 0;
    for (QWidget* window : Windows()) {
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
            if (b->text().isEmpty() || b->window() != window)
                continue;
            QStyle::SubElement contents = QStyle::SE_PushButtonContents;
            QStyleOptionButton option;
            option.initFrom(b);
            option.text = b->text();
            if (qobject_cast<QRadioButton*>(b))
                contents = QStyle::SE_RadioButtonContents;
            else if (qobject_cast<QCheckBox*>(b))
                contents = QStyle::SE_CheckBoxContents;
            ExpectFits(b, b->text(), b->font(), b->style()->subElementRect(contents, &option, b));
            ++checked;
        }
        for (QGroupBox* g : window->findChildren<QGroupBox*>()) {
            if (g->window() != window)
                continue;
            // The caption where the style draws it, inside the group's frame.
            QStyleOptionGroupBox option;
            option.initFrom(g);
            option.text = g->title();
            option.textAlignment = g->alignment();
            option.lineWidth = 1;
            option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
            const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                           QStyle::SC_GroupBoxLabel, g);
            const QFontMetrics fm(g->font());
            QRect room = g->rect();
            room.setLeft(label.left());
            if (g->layoutDirection() == Qt::RightToLeft) {
                room = g->rect();
                room.setRight(label.right());
            }
            ExpectFits(g, g->title(), g->font(), room);
            EXPECT_GE(label.left(), 0) << Name(g, g->title());
            EXPECT_LE(label.right(), g->rect().right()) << Name(g, g->title());
            ++checked;
        }
    }
    EXPECT_GE(checked, 30) << "every window's buttons and groups were measured";
}

TEST_F(TextFitTest, LabelsInTheirBoxesAndStatusTexts) {
    form1->StatusBar1->SetPanelText(0, "Processed chars: 1000 / Hires: 1000 / Multi: 1000");
    form1->StatusBar1->SetPanelText(1, "Charset size: 1000");
    form1->Label5->setText("256");
    windows->Form2->Label3->setText("Width: 65535");
    windows->Form2->Label3->adjustSize();
    windows->Form2->Label4->setText("Height: 65535");
    windows->Form2->Label4->adjustSize();

    // Labels that take their text's size, and the room the window gives them: up to the
    // right edge of the frame they sit in or of the line under them, or the next control.
    TForm2* load = windows->Form2;
    struct Room {
        QLabel* label;
        int right; // first pixel column it must not reach, in the label's parent
    };
    const Room rooms[] = {
        {form1->Label1, form1->Bevel4->geometry().right() + 1},
        {form1->Label2, form1->Bevel5->geometry().right() + 1},
        {form1->Label3, form1->Bevel6->geometry().right() + 1},
        {form1->Label4, form1->Bevel7->geometry().right() + 1},
        {load->Label1, load->Bevel2->geometry().right()},
        {load->Label3, load->Bevel2->geometry().right()},
        {load->Label4, load->Bevel2->geometry().right()},
        {load->Label2, load->Edit1->geometry().left()},
    };
    std::set<const QLabel*> sized;
    for (const Room& r : rooms) {
        const QFontMetrics fm(r.label->font());
        const QRect text = r.label->contentsRect().translated(r.label->pos());
        EXPECT_LE(text.left() + fm.horizontalAdvance(r.label->text()), r.right)
            << Name(r.label, r.label->text());
        sized.insert(r.label);
    }

    int checked = 0;
    for (QWidget* window : Windows()) {
        for (QLabel* l : window->findChildren<QLabel*>()) {
            if (l->text().isEmpty() || sized.count(l) || l->window() != window)
                continue;
            const QRect room =
                l->contentsRect().adjusted(l->indent() > 0 ? l->indent() : 0, 0, 0, 0);
            if (l->wordWrap()) {
                // Every word fits a line and all lines fit the height.
                const QFontMetrics fm(l->font());
                for (const QString& word :
                     l->text().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
                    ExpectFits(l, word, l->font(), room);
                const QRect needed = fm.boundingRect(
                    room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, l->text());
                EXPECT_LE(needed.height(), room.height()) << Name(l, l->text());
            } else {
                for (const QString& line : l->text().split('\n'))
                    ExpectFits(l, line, l->font(), room);
            }
            ++checked;
        }
    }
    EXPECT_GE(checked, 12) << "every window's fixed labels were measured";
}

TEST_F(TextFitTest, ListRowsAndGridTexts) {
    ASSERT_EQ(form1->ListView1->count(), 16);
    for (int row = 0; row < 16; ++row) {
        const QString caption = form1->ListView1->Caption(row);
        ExpectFits(form1->ListView1, caption, form1->ListView1->font(),
                   form1->ListView1->CaptionRect(row));
    }
    PixelCounts counts{};
    counts.fill(64000); // the widest count a row can show
    form1->ShowColorCounts(counts);
    for (int row = 0; row < 16; ++row) {
        ExpectFits(form1->ListBox1, form1->ListBox1->Text(row), form1->ListBox1->font(),
                   form1->ListBox1->TextRect(row));
    }

    // The grid: column 0 holds the colour labels, the others numbers up to 255.
    StringGrid* grid = windows->Form3->StringGrid1;
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QString text = column == 0 ? grid->Cell(0, row) : QStringLiteral("255");
            ASSERT_FALSE(text.isEmpty());
            QStyleOptionViewItem option;
            option.initFrom(grid->viewport());
            option.rect = grid->visualRect(grid->model()->index(row, column));
            option.font = grid->font();
            option.text = text;
            option.features = QStyleOptionViewItem::HasDisplay;
            const QRect textArea =
                grid->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, grid);
            // The text starts where the style puts it and must end inside the cell.
            QRect room = option.rect;
            room.setLeft(textArea.left());
            ExpectFits(grid, text, grid->font(), room);
        }
    }
}

} // namespace
} // namespace mosaikon::testing
