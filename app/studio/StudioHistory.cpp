/*
 * Keeps the studio's undo steps on a QUndoStack, each with the whole state before and after it.
 * Changed and Edited are called once the studio has already changed, and they move current_ and
 * push a step. Undo and redo go through Go, which emits Apply for the studio to follow. Beside the
 * steps it keeps a short list of finished logos, found by the choices that made them.
 */
#include "app/studio/StudioHistory.h"

#include "project/Project.h"

#include <QUndoCommand>
#include <QUndoStack>

#include <utility>

namespace mosaikon {

// One step: the point before and after, named after the choice that changed or the edit.
class HistoryStep : public QUndoCommand {
public:
    // These double as the command ids, where -1 means never merge.
    enum Kind { kPanel = 1, kEdit = 2 };

    HistoryStep(StudioHistory& history, Kind kind, const QString& name, StudioPoint before,
                StudioPoint after, int gesture)
        : history_(history), kind_(kind), before_(std::move(before)), after_(std::move(after)),
          gesture_(gesture) {
        setText(name);
    }

    void undo() override { history_.Go(before_); }
    void redo() override {
        // Pushed after the studio changed: the first redo has nothing to do.
        if (pushed_)
            history_.Go(after_);
        pushed_ = true;
    }
    // Steps of one gesture (a drag of the slider, a stroke of paint) merge while they change
    // one thing.
    int id() const override { return gesture_ > 0 ? kind_ : -1; }
    bool mergeWith(const QUndoCommand* other) override {
        // The stack offers only commands with an equal id, so the cast holds.
        const auto* next = static_cast<const HistoryStep*>(other);
        if (next->kind_ != kind_ || next->gesture_ != gesture_ || next->text() != text())
            return false;
        // before_ stays, so a slider dragged from 10 over 12 to 15 becomes one step from 10 to 15.
        after_ = next->after_;
        // A drag that ends where it began changes nothing; the stack drops an obsolete step.
        if (kind_ == kPanel)
            setObsolete(SameChoices(before_.panel.choices, after_.panel.choices));
        return true;
    }

private:
    StudioHistory& history_;
    Kind kind_;
    StudioPoint before_;
    StudioPoint after_;
    int gesture_;
    bool pushed_ = false;
};

bool SameChoicesBesideLocks(const RoadChoices& a, const RoadChoices& b) {
    RoadChoices x = a;
    RoadChoices y = b;
    x.locks = nullptr;
    y.locks = nullptr;
    return SameChoices(x, y);
}

StudioHistory::StudioHistory(QObject* parent) : QObject(parent), stack_(new QUndoStack(this)) {
    // Qt accepts a limit only while the stack is empty.
    stack_->setUndoLimit(kSteps);
}

void StudioHistory::Reset(const PanelState& state, std::shared_ptr<const EditableLogo> edited) {
    stack_->clear();
    current_ = {state, std::move(edited)};
    logos_.clear();
}

void StudioHistory::Changed(const PanelState& now, int gesture) {
    if (SameChoices(current_.panel.choices, now.choices)) {
        // Still stored, so that current_ holds the latest panel state; no step is made.
        current_.panel = now;
        return;
    }
    // The new point has no edited logo, since other choices call for another run.
    StudioPoint before = std::exchange(current_, StudioPoint{now, nullptr});
    const QString name = QString::fromStdString(ChangeName(before.panel.choices, now.choices));
    stack_->push(
        new HistoryStep(*this, HistoryStep::kPanel, name, std::move(before), current_, gesture));
}

void StudioHistory::Edited(const QString& name, const PanelState& now,
                           std::shared_ptr<const EditableLogo> before,
                           std::shared_ptr<const EditableLogo> after, int stroke) {
    // The logo before is passed in because current_ has none when the first edit is made on a
    // run's output.
    StudioPoint from{current_.panel, std::move(before)};
    current_ = {now, std::move(after)};
    stack_->push(
        new HistoryStep(*this, HistoryStep::kEdit, name, std::move(from), current_, stroke));
}

void StudioHistory::Go(const StudioPoint& point) {
    // Set before the signal, as its receivers may ask for the current point.
    current_ = point;
    emit Apply(point);
}

void StudioHistory::Keep(const RoadChoices& choices, std::shared_ptr<const RoadResult> result) {
    // An older entry for the same choices is removed, so the new one goes to the back and the
    // front is the oldest.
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

// The pointer leads into logos_, so use it before the next Keep or Reset.
const KeptLogo* StudioHistory::Find(const RoadChoices& choices) const {
    for (const KeptLogo& logo : logos_)
        if (SameChoices(logo.choices, choices))
            return &logo;
    return nullptr;
}

} // namespace mosaikon
