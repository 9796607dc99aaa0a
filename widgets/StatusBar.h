// A status bar of text panels; every panel but the last has a fixed width, the last runs to
// the right edge of the bar. A message may cover the panels for a while; they keep their
// texts and show again when it goes.
#pragma once

#include <QTimer>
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

    // Shows the text over the panels for the time given, or until a panel gets a new text; a
    // new message replaces the one shown.
    void ShowMessage(const QString& text, int milliseconds);
    void EndMessage();
    // The message shown; empty when the panels show.
    QString Message() const;
    QLabel* MessageLabel() const { return message_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<int> widths_;
    std::vector<QLabel*> panels_;
    QLabel* message_;
    QTimer messageTimer_;
};

} // namespace mosaikon
