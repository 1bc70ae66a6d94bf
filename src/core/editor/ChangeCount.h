#pragma once
// Whether the editor's image differs from what was last saved or sent. The
// undo history replays changes; this counts them: changes made minus changes
// undone since the history began, against that count when the image was
// last saved or sent (none once that state can no longer be reached by undo
// and redo).

#include <optional>

namespace qel {

class ChangeCount {
public:
    // A new change: one undone before it can no longer come back.
    void Made() {
        if (saved_ && *saved_ > position_) {
            saved_.reset();
        }
        ++position_;
    }
    void Undone() { --position_; }
    void Redone() { ++position_; }
    // The image was saved or sent as it is now.
    void Saved() { saved_ = position_; }
    // New, Open, Receive: a new history, nothing to save.
    void Restart() {
        position_ = 0;
        saved_ = 0;
    }
    [[nodiscard]] bool Modified() const { return !saved_ || *saved_ != position_; }

private:
    long position_ = 0;
    std::optional<long> saved_ = 0;
};

} // namespace qel
