// qeltool fleet's live display on stderr.

#include "FleetRun.h"

#include "NetTransfer.h"

#include <cstdio>

namespace qeltool {

namespace {

std::string label(const FleetPrinter& p) {
    return p.host.name.empty() ? p.host.host : p.host.host + " (" + shownName(p.host.name) + ")";
}

std::string finishedLine(const FleetPrinter& p) {
    std::string line = label(p) + ": " + resultText(p.result) + ", " +
                       std::to_string(p.bytes.load()) + " bytes, " + secondsText(p.seconds) + " s";
    if (!p.message.empty()) {
        line += ": " + p.message;
    }
    return line + "\n";
}

} // namespace

// Finished printers as plain lines; on a terminal the block of running
// printers and the counts below them, drawn over the last one.
void FleetDisplay::Draw(const FleetPrinters& printers, const std::vector<std::size_t>& finished,
                        bool allDone, std::mutex& mutex) {
    std::string out;
    // ESC[nF moves the cursor up n lines to the start of a line and ESC[J clears to the end of the
    // screen, so three running printers plus the counts line are erased with "\x1b[4F\x1b[J".
    if (tty_ && blockLines_ > 0) {
        out += "\x1b[" + std::to_string(blockLines_) + "F\x1b[J";
        blockLines_ = 0;
    }
    // The printers are read only while the scheduler's mutex is held, so their results and
    // messages cannot change under the display.
    const std::lock_guard<std::mutex> lock(mutex);
    for (const std::size_t i : finished) {
        const FleetPrinter& p = *printers[i];
        // Cancelled printers count as neither done nor failed; every other finished result adds to
        // failed.
        if (p.result == FleetResult::Done) {
            ++done_;
        } else if (p.result != FleetResult::Cancelled) {
            ++failed_;
        }
        out += finishedLine(p);
    }
    // blockLines_ counts every line of this block so the next call can erase exactly that many;
    // once all are done, no block is drawn and the finished lines stay.
    if (tty_ && !allDone) {
        const auto now = FleetClock::now();
        for (const auto& p : printers) {
            if (p->result != FleetResult::Running) {
                continue;
            }
            const std::int64_t bytes = p->bytes.load(std::memory_order_relaxed);
            const double seconds = std::chrono::duration<double>(now - p->started).count();
            out += "  " + label(*p) + "  " + std::to_string(bytes) + " bytes";
            // The rate is left out until time has passed, which avoids dividing by zero.
            if (seconds > 0.0) {
                out += "  " + humanRate(static_cast<double>(bytes) / seconds);
            }
            out += "\n";
            ++blockLines_;
        }
        out += "done " + std::to_string(done_) + ", failed " + std::to_string(failed_) + ", of " +
               std::to_string(printers.size()) + "\n";
        ++blockLines_;
    }
    // Nothing is written when nothing finished and no block is drawn.
    if (!out.empty()) {
        writeErr(out);
        std::fflush(stderr);
    }
}

} // namespace qeltool
