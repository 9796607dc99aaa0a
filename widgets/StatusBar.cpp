/*
 * Lays out labels side by side as panels and keeps one more label, as large as the whole bar, to
 * show a message over them. A message ends when the single-shot timer fires, when a panel gets new
 * text or by a direct call, each time through EndMessage.
 */
#include "widgets/StatusBar.h"

#include <QLabel>

#include <algorithm>

namespace mosaikon {

StatusBar::StatusBar(const std::vector<int>& fixedWidths, QWidget* parent)
    : QWidget(parent), widths_(fixedWidths) {
    // Runs one past the widths: {80, 60} gives three panels, an empty list one.
    for (std::size_t i = 0; i <= widths_.size(); ++i) {
        auto* panel = new QLabel(this);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(2);
        panels_.push_back(panel);
    }
    message_ = new QLabel(this);
    message_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    message_->setIndent(2);
    message_->setAutoFillBackground(true); // the panels do not show through
    message_->hide();
    messageTimer_.setSingleShot(true);
    connect(&messageTimer_, &QTimer::timeout, this, &StatusBar::EndMessage);
}

void StatusBar::ShowMessage(const QString& text, int milliseconds) {
    message_->setText(text);
    message_->setGeometry(rect());
    message_->show();
    message_->raise();
    // Starting a running timer restarts it, so a replacing message gets its full time.
    messageTimer_.start(milliseconds);
}

QString StatusBar::Message() const {
    return message_->isHidden() ? QString() : message_->text();
}

QString StatusBar::PanelText(int index) const {
    return Panel(index)->text();
}

void StatusBar::SetPanelText(int index, const QString& text) {
    Panel(index)->setText(text);
    EndMessage(); // new figures are shown at once
}

void StatusBar::EndMessage() {
    messageTimer_.stop();
    message_->hide();
    message_->clear();
}

void StatusBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    int x = 0;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        // In a bar 200 wide, widths 80 and 60 leave 60 for the last panel; below 140 it gets 0.
        const int w = i < widths_.size() ? widths_[i] : std::max(0, width() - x);
        panels_[i]->setGeometry(x, 0, w, height());
        x += w;
    }
    message_->setGeometry(rect());
}

} // namespace mosaikon
