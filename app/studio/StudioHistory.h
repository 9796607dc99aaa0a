// The studio's history: every change of a choice and every edit by hand is a step that Undo
// and Redo walk back and forth (named after the choice, "Undo dithering", or the edit, "Undo
// paint in cell 12,4"). A step comes back to a point: the panel as it was and, where cells
// were edited since the last run, the very logo edited. The logos the road made on the way
// are kept, so that a step taken back shows the very logo it showed before; a logo no longer
// kept is made again by the road, which gives the same bytes for the same choices (locks too).
#pragma once

#include "charimage/LogoEdits.h"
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

// A point of the history: the panel, and the logo edited by hand on the road's logo of the
// panel's choices (null when the road's logo is shown as it is). The choices' locks are the
// edited logo's.
struct StudioPoint {
    PanelState panel;
    std::shared_ptr<const EditableLogo> edited;
};

// The choices without their locks alike: the road's logos of the two differ at most by what
// the locks keep, and an edited logo shows over either.
bool SameChoicesBesideLocks(const RoadChoices& a, const RoadChoices& b);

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

    // Starts again from the state (a new picture or project): no steps, no logos; the
    // logo edited by hand on it, if any.
    void Reset(const PanelState& state, std::shared_ptr<const EditableLogo> edited = nullptr);
    // The panel changed to `now`. A change that reaches no choice is no step; changes that
    // belong to one gesture (a drag of the slider or of the picture, numbered by `gesture`,
    // 0 for none) are one step.
    void Changed(const PanelState& now, int gesture = 0);
    const PanelState& Current() const { return current_.panel; }
    const StudioPoint& CurrentPoint() const { return current_; }
    // An edit by hand (named, "paint in cell 12,4") took the logo from `before` to `after`
    // with the panel now as `now` (its locks the edited logo's). Edits of one stroke
    // (numbered by `stroke`, 0 for none) are one step.
    void Edited(const QString& name, const PanelState& now,
                std::shared_ptr<const EditableLogo> before,
                std::shared_ptr<const EditableLogo> after, int stroke = 0);

    // The logos made for the choices, to be shown again when a step comes back to them.
    void Keep(const RoadChoices& choices, std::shared_ptr<const RoadResult> result);
    void KeepFigures(const RoadChoices& choices, const RoadFigures& figures);
    const KeptLogo* Find(const RoadChoices& choices) const;

signals:
    // Undo or Redo asks for the studio to come back to the point.
    void Apply(const StudioPoint& point);

private:
    friend class HistoryStep;
    void Go(const StudioPoint& point);

    QUndoStack* stack_;
    StudioPoint current_;
    std::deque<KeptLogo> logos_;
};

} // namespace mosaikon
