// Showing a dialog modally, with the rest of the program kept from the user's input until the
// showing has returned to its caller, not only while the dialog is visible.
#pragma once

class QDialog;

namespace mosaikon {

// Runs the dialog's modal loop and returns its result. Once the dialog has closed, its loop
// still has to return to the handler that showed it; input that reaches another window in
// that moment (the second click of a quick double click on "Done", say) is dropped, as it is
// while the dialog is open.
int RunModal(QDialog& dialog);

// Whether a modal dialog is open or a modal showing has not yet returned.
bool ModalRunning();

} // namespace mosaikon
