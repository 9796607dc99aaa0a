#include "widgets/StringGrid.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include <algorithm>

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
        QObject::connect(editor, &QLineEdit::textEdited, grid,
                         [grid, column, row](const QString& text) {
                             grid->EditorTextEdited(column, row, text);
                         });
        grid_->EditorOpened(editor);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* edit = static_cast<QLineEdit*>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        // Rewriting the same text would move the cursor while the user types.
        if (edit->text() != text)
            edit->setText(text);
    }

    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {
        // The cell takes every change of the editor's text as it happens.
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        // The editor stays open while another window is active, as a native grid's does. A
        // message box that the grid's owner shows from the editor's own keystroke takes the
        // activation; closing the editor then would delete it in the box's event loop,
        // under the key handler that is still running in it.
        // Return and Enter close the editor at once. The base class closes it from the event
        // queue, so a key that comes before that (a quick Up) moves to another cell, which closes
        // the editor first, and the queued close then finds an editor the view no longer has.
        // The key goes on as before (to the dialog's default button, if any).
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            auto* editor = qobject_cast<QWidget*>(object);
            if (editor && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
                return false;
            }
            // Escape belongs to the window (a dialog closes on it as on Cancel); the cell's
            // text is the grid's already, so there is nothing for the editor to take back.
            if (editor && key == Qt::Key_Escape)
                return false;
        }
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return false; // not claimed for the editor
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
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
    setItemDelegate(new StringGridDelegate(this));
    setShowGrid(true);
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false); // a cell shows one line, clipped at its right edge
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            auto* cell = new QTableWidgetItem;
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
    horizontalHeader()->setMinimumSectionSize(1);
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, width);
}

void StringGrid::SetRowHeight(int height) {
    verticalHeader()->setMinimumSectionSize(1);
    for (int r = 0; r < rowCount(); ++r)
        setRowHeight(r, height);
}

bool StringGrid::IsEditing(const QModelIndex& index) const {
    return editor_ && state() == QAbstractItemView::EditingState && currentIndex() == index;
}

void StringGrid::EditCell(int column, int row) {
    if (column < fixedColumns_)
        return;
    const QModelIndex index = model()->index(row, column);
    if (IsEditing(index)) {
        // Typing goes on in the open editor; moving the focus to the grid would close it.
        editor_->setFocus(Qt::OtherFocusReason);
        return;
    }
    setFocus(Qt::OtherFocusReason);
    setCurrentCell(row, column);
    // Making the cell current usually opens its editor already.
    if (!IsEditing(index))
        edit(index);
}

void StringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (editor == editor_)
        editor_ = nullptr;
    QTableWidget::closeEditor(editor, hint);
}

void StringGrid::EditorTextEdited(int column, int row, const QString& text) {
    SetCell(column, row, text);
    // The owner hears of the change once the editor's key event is over: a handler that shows
    // a message box or puts another text into the cell must not run inside the editor's own
    // key handling, which goes on with its state of before once the handler returns. Several
    // keystrokes delivered at once are reported once, with the cell's newest text.
    const std::pair<int, int> cell{column, row};
    if (std::find(pending_.begin(), pending_.end(), cell) != pending_.end())
        return;
    pending_.push_back(cell);
    if (pending_.size() > 1)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A grid that was closed in the meantime has nothing left to check.
            if (isVisible())
                ReportPendingEdits();
            else
                pending_.clear();
        },
        Qt::QueuedConnection);
}

void StringGrid::ReportPendingEdits() {
    while (!pending_.empty()) {
        const auto [column, row] = pending_.front();
        pending_.erase(pending_.begin());
        emit SetEditText(column, row, Cell(column, row));
    }
}

} // namespace mosaikon
