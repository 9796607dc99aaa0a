// A string grid with in-cell editing: leading fixed columns that cannot be edited, and an
// editor whose every change of text is stored in the cell and reported at once.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>

#include <utility>
#include <vector>

namespace mosaikon {

class StringGrid : public QTableWidget {
    Q_OBJECT

public:
    StringGrid(int columns, int rows, int fixedColumns, QWidget* parent = nullptr);

    QString Cell(int column, int row) const;
    // Also updates the open editor of that cell.
    void SetCell(int column, int row, const QString& text);
    void SetColumnWidth(int width);
    void SetRowHeight(int height);

    // Makes the cell current and opens its editor (columns after the fixed ones only).
    void EditCell(int column, int row);
    // Reports now the changes of text that are still to be reported.
    void ReportPendingEdits();
    // The open in-cell editor, or nullptr.
    QLineEdit* Editor() const { return editor_; }

signals:
    // The text of the cell's editor changed (every keystroke); the cell already holds it. Sent
    // once the keystroke has been handled, with the cell's text at that moment.
    void SetEditText(int column, int row, const QString& value);

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class StringGridDelegate;
    void EditorTextEdited(int column, int row, const QString& text);
    void EditorOpened(QLineEdit* editor) { editor_ = editor; }
    bool IsEditing(const QModelIndex& index) const;

    int fixedColumns_;
    QPointer<QLineEdit> editor_;
    // Cells (column, row) whose change is still to be reported, oldest first.
    std::vector<std::pair<int, int>> pending_;
};

} // namespace mosaikon
