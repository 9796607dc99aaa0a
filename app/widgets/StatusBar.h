// A status bar of text panels; every panel but the last has a fixed width, the last runs to
// the right edge of the bar.
#pragma once

#include <QWidget>

#include <vector>

class QLabel;

namespace mosaikon {

class StatusBar : public QWidget {
    Q_OBJECT

public:
    // One entry per panel but the last: the widths in pixels.
    StatusBar(const std::vector<int>& fixedWidths, QWidget* parent = nullptr);

    int PanelCount() const { return static_cast<int>(panels_.size()); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    QLabel* Panel(int index) const { return panels_.at(static_cast<std::size_t>(index)); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<int> widths_;
    std::vector<QLabel*> panels_;
};

} // namespace mosaikon
