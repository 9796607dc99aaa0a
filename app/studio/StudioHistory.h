// The studio's history of the panel: every change of a choice is a step that Undo and Redo
// walk back and forth (named after the choice: "Undo dithering"), and the logos made on the
// way are kept, so that a step taken back shows the very logo it showed before. A logo no
// longer kept is made again by the road, which gives the same bytes for the same choices.
// The steps are choices only; edits of cells and characters are to become steps beside them.
#pragma once

#include "road/Road.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>

class QUndoStack;

namespace mosaikon {

// What the panel holds, as far as a step takes it back.
struct PanelState {
    RoadChoices choices;
    QString paletteName; // the name of a palette that is no preset
    int savedMatch = -1; // the match chosen before Stevenson-Arce took the reduced one
    QString fontFile;    // the name the screen group shows for the layout's font
};

// A logo made for a set of choices, with its figures once they are there.
struct KeptLogo {
    RoadChoices choices;
    std::shared_ptr<const RoadResult> result;
    std::optional<RoadFigures> figures;
};

class StudioHistory : public QObject {
    Q_OBJECT

public:
    static constexpr int kSteps = 500;        // steps that Undo reaches back
    static constexpr std::size_t kLogos = 24; // logos kept, the latest ones

    explicit StudioHistory(QObject* parent = nullptr);

    QUndoStack* Stack() const { return stack_; }

    // Starts again from the state (a new picture or project): no steps, no logos.
    void Reset(const PanelState& state);
    // The panel changed to `now`. A change that reaches no choice is no step; changes that
    // belong to one gesture (a drag of the slider or of the picture, numbered by `gesture`,
    // 0 for none) are one step.
    void Changed(const PanelState& now, int gesture = 0);
    const PanelState& Current() const { return current_; }

    // The logos made for the choices, to be shown again when a step comes back to them.
    void Keep(const RoadChoices& choices, std::shared_ptr<const RoadResult> result);
    void KeepFigures(const RoadChoices& choices, const RoadFigures& figures);
    const KeptLogo* Find(const RoadChoices& choices) const;

signals:
    // Undo or Redo asks for the panel to be set to the state.
    void Apply(const PanelState& state);

private:
    friend class PanelStep;
    void Go(const PanelState& state);

    QUndoStack* stack_;
    PanelState current_;
    std::deque<KeptLogo> logos_;
};

} // namespace mosaikon
