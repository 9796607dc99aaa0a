// Where a dialog or message box opens: centred on the window it belongs to, from its first
// showing on.
#pragma once

class QWidget;

namespace mosaikon {

// The shown window that `widget` belongs to: its own window when that is shown, else the
// nearest shown window among its parents' windows; nullptr when none is shown.
QWidget* OwnerWindow(QWidget* widget);

// Places the top-level `window` (its size already final) so that the centre of its client
// area lies on the centre of the owner's client area; nothing when `owner` is nullptr. Only
// client areas are counted, so the first showing, before the window system has told the
// frame's size, lands where later ones do.
void CentreOn(QWidget* window, const QWidget* owner);

// CentreOn the window the dialog's parent belongs to.
void CentreOnParent(QWidget* dialog);

} // namespace mosaikon
