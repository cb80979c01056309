#pragma once
// Child signals while a window is being destroyed.
//
// A window connects the signals of its own controls (editingFinished, focus
// and selection changes, currentChanged, textChanged, a DataWindow's
// rowFocusChanged …) to its own code.  Qt keeps delivering those signals
// while the window is being destroyed: QDialog's and QWidget's destructors
// hide a window that is still shown, which takes the focus out of the edit
// that has it (editingFinished), and then delete the children, which empties
// lists, trees and tab widgets (currentChanged, selection changes).  By then
// the window's own part and its members are gone, and a slot of it would run
// on a half-destroyed object.
//
// The pattern every window and composite control follows: when its
// destructor starts, it cuts the connections from all its descendants to
// itself with releaseChildSignals(this).
//   - rt::ResponseWindow does it in its destructor for every response
//     window.  That runs before QDialog's destructor hides the window; a
//     response window's own destructor does no widget work (or calls
//     releaseChildSignals first), so nothing emits before it.
//   - A window on another base (QWidget, QMainWindow) and a composite
//     control such as rt::DataWindow call it as the first statement of
//     their destructors.
// Connections from the children to other objects, Qt's own among them, stay.
// tests/support/lifetime.h destroys the windows on screen from each of their
// controls, for the sanitizer build (tools/sanitize) to report a slot that
// would still run.

class QObject;

namespace rt {

// Disconnects every signal of every descendant of owner from owner (slots
// and functors that owner is the context of).  Safe to call more than once.
void releaseChildSignals(QObject *owner);

} // namespace rt
