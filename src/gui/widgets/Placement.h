#pragma once
// Where the forms open on the desktop.

class QWidget;

namespace qel {

// Moves the window so that it stands centred on the primary screen's
// available area.
void CentreOnDesktop(QWidget& window);

} // namespace qel
