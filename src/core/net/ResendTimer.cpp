/*
 * Parses the resend mode name and works out how long the TFTP exchange waits before it resends.
 * Sample folds an answered round trip into smoothed and variation estimates and sets the base wait
 * from them. Silence counts waits that went unanswered, and Wait doubles the base once per
 * silence, clamped between floor and maximum. In Fixed mode Wait returns the maximum whatever was
 * sampled.
 */
#include "core/net/ResendTimer.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace qel {

std::optional<ResendMode> ParseResendMode(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "fixed") {
        return ResendMode::Fixed;
    }
    if (lower == "adaptive") {
        return ResendMode::Adaptive;
    }
    return std::nullopt;
}

ResendTimer::ResendTimer(ResendMode mode, std::chrono::milliseconds wait,
                         std::chrono::milliseconds floor)
    : mode_(mode), max_(wait), floor_(std::min<Duration>(floor, wait)), timeout_(wait) {}

std::chrono::milliseconds ResendTimer::Wait() const {
    if (mode_ == ResendMode::Fixed) {
        return std::chrono::ceil<std::chrono::milliseconds>(max_);
    }
    Duration wait = timeout_;
    // A 300 ms base after three silences doubles to 600, 1200 and 2400 ms, then is clamped to a
    // 2000 ms maximum.
    for (int i = 0; i < backoff_ && wait < max_; ++i) {
        wait *= 2;
    }
    return std::chrono::ceil<std::chrono::milliseconds>(std::clamp(wait, floor_, max_));
}

void ResendTimer::Sample(Duration roundTrip) {
    backoff_ = 0;
    if (mode_ == ResendMode::Fixed) {
        return;
    }
    roundTrip = std::max(roundTrip, Duration{0});
    if (!measured_) {
        measured_ = true;
        smoothed_ = roundTrip;
        // A first 100 ms sample gives SRTT 100 ms, RTTVAR 50 ms and a wait of 100 + 4 × 50 = 300
        // ms.
        variation_ = roundTrip / 2;
    } else {
        // RTTVAR = 3/4 RTTVAR + 1/4 |SRTT - R|, then SRTT = 7/8 SRTT + 1/8 R.
        const Duration difference =
            smoothed_ > roundTrip ? smoothed_ - roundTrip : roundTrip - smoothed_;
        variation_ = (variation_ * 3 + difference) / 4;
        smoothed_ = (smoothed_ * 7 + roundTrip) / 8;
    }
    // RTO = SRTT + max(G, 4 RTTVAR), the clock's granularity G taken as 1 ms.
    timeout_ = std::clamp(
        smoothed_ + std::max<Duration>(std::chrono::milliseconds(1), variation_ * 4), floor_, max_);
}

void ResendTimer::Silence() {
    if (mode_ == ResendMode::Adaptive && backoff_ < 16) {
        ++backoff_;
    }
}

} // namespace qel
