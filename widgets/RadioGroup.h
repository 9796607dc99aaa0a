// A framed group of radio buttons with one selected item index.
#pragma once

#include <QGroupBox>
#include <QRadioButton>
#include <QStringList>

#include <vector>

namespace mosaikon {

class RadioGroup : public QGroupBox {
    Q_OBJECT

public:
    RadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    int Count() const { return static_cast<int>(buttons_.size()); }
    // -1 when nothing is selected.
    int ItemIndex() const { return itemIndex_; }
    // Selects the item (-1 clears the selection). Click runs when the selection changes,
    // exactly as for a user's click, and not when it stays the same.
    void SetItemIndex(int index);
    QRadioButton* Button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }
    // Caption and items read from right to left (caption at the right, buttons after their
    // texts).
    void SetRightToLeft(bool rightToLeft);

signals:
    void Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ButtonClicked(int index);
    void SyncButtons();
    void ArrangeButtons();

    std::vector<QRadioButton*> buttons_;
    int itemIndex_ = -1;
};

} // namespace mosaikon
