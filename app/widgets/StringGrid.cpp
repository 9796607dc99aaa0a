/*
 * A table of text cells in which typing changes the cell at once, with no commit when editing
 * ends. The delegate gives the cell being edited a line edit and passes each change the user types
 * to the grid, which stores it in the cell and then emits SetEditText. The leading fixed columns
 * serve as labels and stay out of editing.
 */
#include "app/widgets/StringGrid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace mosaikon {

class StringGridDelegate : public QStyledItemDelegate {
public:
    explicit StringGridDelegate(StringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        const int column = index.column();
        const int row = index.row();
        StringGrid* grid = grid_;
        // textEdited fires for the user's typing but not for setText, so the refresh in
        // setEditorData never comes back here as an edit.
        QObject::connect(editor, &QLineEdit::textEdited, grid,
                         [grid, column, row](const QString& text) {
                             grid->EditorTextEdited(column, row, text);
                         });
        grid_->EditorOpened(editor);
        return editor;
    }

    // The view also calls this when the data of a cell with an open editor changes, so each
    // keystroke returns here through SetCell.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* edit = static_cast<QLineEdit*>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        // Rewriting the same text would move the cursor while the user types.
        if (edit->text() != text)
            edit->setText(text);
    }

    // Leaving the editor with Escape therefore keeps what was typed.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {
        // The cell takes every change of the editor's text as it happens.
    }

private:
    StringGrid* grid_;
};

StringGrid::StringGrid(int columns, int rows, int fixedColumns, QWidget* parent)
    : QTableWidget(rows, columns, parent), fixedColumns_(fixedColumns) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The view does not own its delegate; the parent passed here does the cleanup.
    setItemDelegate(new StringGridDelegate(this));
    setShowGrid(true);
    setTextElideMode(Qt::ElideNone);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            auto* cell = new QTableWidgetItem;
            // With fixedColumns 1, column 0 can be neither selected nor edited.
            if (c < fixedColumns_) {
                cell->setFlags(Qt::ItemIsEnabled);
                cell->setBackground(palette().color(QPalette::Button));
            }
            setItem(r, c, cell);
        }
    }
}

QString StringGrid::Cell(int column, int row) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void StringGrid::SetCell(int column, int row, const QString& text) {
    if (QTableWidgetItem* cell = item(row, column))
        cell->setText(text);
}

void StringGrid::SetColumnWidth(int width) {
    // The header would otherwise raise a smaller width to its own minimum.
    horizontalHeader()->setMinimumSectionSize(1);
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, width);
}

void StringGrid::SetRowHeight(int height) {
    verticalHeader()->setMinimumSectionSize(1);
    for (int r = 0; r < rowCount(); ++r)
        setRowHeight(r, height);
}

void StringGrid::EditCell(int column, int row) {
    if (column < fixedColumns_)
        return;
    setFocus(Qt::OtherFocusReason);
    setCurrentCell(row, column);
    // Making the cell current usually opens its editor already.
    const QModelIndex index = model()->index(row, column);
    // When the cell was already current, setCurrentCell changes nothing and opens no editor, so it
    // is opened here.
    if (!(editor_ && state() == QAbstractItemView::EditingState && currentIndex() == index))
        edit(index);
}

void StringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // The comparison keeps a newer editor on record when an older one closes.
    if (editor == editor_)
        editor_ = nullptr;
    QTableWidget::closeEditor(editor, hint);
}

void StringGrid::EditorTextEdited(int column, int row, const QString& text) {
    // Stored before the signal, so that a receiver calling Cell reads the new text.
    SetCell(column, row, text);
    emit SetEditText(column, row, text);
}

} // namespace mosaikon
