// The studio's view keys: B held shows the input picture in place of the output, wherever the
// focus is in the studio, and never reaches a control as a typed letter (holding it on the
// dithering list would otherwise jump the list to "Bayer 4 x 4"). Only a field that takes the
// letter as text keeps it.
#pragma once

class QKeyEvent;
class QObject;
class QWidget;

namespace mosaikon {

// Whether the key is the view's B: a plain B, pressed, repeated while held or released.
bool IsBeforeKey(const QKeyEvent& key);

// Whether the widget with the focus takes the key's text as typed text: an editable text
// field, an editable combo box, a number box whose digits include the letter.
bool TakesTypedText(const QWidget* focus, const QKeyEvent& key);

// The window a receiver of input belongs to: its own window, or for a popup (the open list of
// a combo box, a menu) the window it was opened from. Null for what is no widget.
QWidget* InputWindow(const QObject* receiver);

} // namespace mosaikon
