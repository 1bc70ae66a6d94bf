#pragma once
// A measure of the start for benchmarks (QEL_SHOWN_PROBE=1 in the
// environment, with an image on the command line): once the editor's list
// has painted the rows of the image, the program writes "shown" and a line
// end on standard output and closes its main window. Timing the line from
// the program's launch gives the time to the title and the first rows
// (scripts/bench_editor_start.sh).

class QTableView;
class QWidget;

namespace qel {

// True when the environment asks for the probe.
bool shownProbeWanted();

// Watches `list` for its first painting with rows; then reports and closes
// `mainWindow`.
void armShownProbe(QTableView& list, QWidget& mainWindow);

} // namespace qel
