#pragma once
// How long the TFTP exchange waits for an answer before it sends its last
// packet again. Fixed: always the same wait (2 seconds), as printers expect.
// Adaptive (an opt-in for lossy links): the wait follows the measured round
// trip as TCP's retransmission timer does (RFC 6298): a smoothed round-trip
// time and its variation from answers to packets sent once (a resent
// packet's answer could belong to either copy), the wait doubled after each
// silence, never below a floor nor above the fixed wait.

#include <chrono>
#include <optional>
#include <string_view>

namespace qel {

enum class ResendMode { Fixed, Adaptive };

// "fixed" or "adaptive", in any letter case; nothing for anything else.
std::optional<ResendMode> ParseResendMode(std::string_view text);

class ResendTimer {
public:
    using Duration = std::chrono::microseconds;

    ResendTimer(ResendMode mode, std::chrono::milliseconds wait, std::chrono::milliseconds floor);

    // The wait before the next resend.
    [[nodiscard]] std::chrono::milliseconds Wait() const;
    // An answer came to a packet sent once, `roundTrip` after it went out.
    void Sample(Duration roundTrip);
    // A wait passed in silence: the next wait is twice as long, up to the
    // fixed wait.
    void Silence();

private:
    ResendMode mode_;
    Duration max_;
    Duration floor_;
    bool measured_ = false;
    Duration smoothed_{0};
    Duration variation_{0};
    Duration timeout_; // before any backing off
    int backoff_ = 0;  // silences since the last answer
};

} // namespace qel
