#include "app/studio/StudioHistory.h"

#include "project/Project.h"

#include <QUndoCommand>
#include <QUndoStack>

#include <utility>

namespace mosaikon {

// One step: the panel before and after, named after the choice that changed.
class PanelStep : public QUndoCommand {
public:
    PanelStep(StudioHistory& history, PanelState before, PanelState after, int gesture)
        : history_(history), before_(std::move(before)), after_(std::move(after)),
          gesture_(gesture) {
        setText(QString::fromStdString(ChangeName(before_.choices, after_.choices)));
    }

    void undo() override { history_.Go(before_); }
    void redo() override {
        // Pushed after the panel changed: the first redo has nothing to do.
        if (pushed_)
            history_.Go(after_);
        pushed_ = true;
    }
    // Steps of one gesture merge while it changes one choice.
    int id() const override { return gesture_ > 0 ? 1 : -1; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const PanelStep*>(other);
        if (next->gesture_ != gesture_ || next->text() != text())
            return false;
        after_ = next->after_;
        setObsolete(SameChoices(before_.choices, after_.choices));
        return true;
    }

private:
    StudioHistory& history_;
    PanelState before_;
    PanelState after_;
    int gesture_;
    bool pushed_ = false;
};

StudioHistory::StudioHistory(QObject* parent) : QObject(parent), stack_(new QUndoStack(this)) {
    stack_->setUndoLimit(kSteps);
}

void StudioHistory::Reset(const PanelState& state) {
    stack_->clear();
    current_ = state;
    logos_.clear();
}

void StudioHistory::Changed(const PanelState& now, int gesture) {
    if (SameChoices(current_.choices, now.choices)) {
        current_ = now;
        return;
    }
    PanelState before = std::exchange(current_, now);
    stack_->push(new PanelStep(*this, std::move(before), now, gesture));
}

void StudioHistory::Go(const PanelState& state) {
    current_ = state;
    emit Apply(state);
}

void StudioHistory::Keep(const RoadChoices& choices, std::shared_ptr<const RoadResult> result) {
    for (auto it = logos_.begin(); it != logos_.end(); ++it)
        if (SameChoices(it->choices, choices)) {
            logos_.erase(it);
            break;
        }
    logos_.push_back({choices, std::move(result), std::nullopt});
    while (logos_.size() > kLogos)
        logos_.pop_front();
}

void StudioHistory::KeepFigures(const RoadChoices& choices, const RoadFigures& figures) {
    for (KeptLogo& logo : logos_)
        if (SameChoices(logo.choices, choices))
            logo.figures = figures;
}

const KeptLogo* StudioHistory::Find(const RoadChoices& choices) const {
    for (const KeptLogo& logo : logos_)
        if (SameChoices(logo.choices, choices))
            return &logo;
    return nullptr;
}

} // namespace mosaikon
