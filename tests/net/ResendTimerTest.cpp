// The resend timer: the fixed wait, and the adaptive one that follows the
// round trip (RFC 6298's estimator, backing off on silence, within its
// floor and the fixed wait).

#include "core/net/ResendTimer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qel::test {
namespace {

using std::chrono::milliseconds;
using namespace std::chrono_literals;

TEST(ResendTimer, ModesReadInAnyCase) {
    const struct {
        const char* text;
        std::optional<ResendMode> mode;
    } cases[] = {
        {"fixed", ResendMode::Fixed},
        {"Fixed", ResendMode::Fixed},
        {"adaptive", ResendMode::Adaptive},
        {"ADAPTIVE", ResendMode::Adaptive},
        {"", std::nullopt},
        {"adapt", std::nullopt},
        {" adaptive", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseResendMode(c.text), c.mode) << '"' << c.text << '"';
    }
}

// Each step: a round trip measured (a sample) or a wait in silence, then
// the wait the timer gives.
struct Step {
    enum Kind { Sample, Silence } kind;
    std::chrono::microseconds roundTrip{0};
    milliseconds wait;
};

void walk(ResendTimer& timer, const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        if (s.kind == Step::Sample) {
            timer.Sample(s.roundTrip);
        } else {
            timer.Silence();
        }
        EXPECT_EQ(timer.Wait(), s.wait) << "step " << i;
    }
}

TEST(ResendTimer, TheFixedWaitNeverMoves) {
    ResendTimer timer(ResendMode::Fixed, 2000ms, 20ms);
    EXPECT_EQ(timer.Wait(), 2000ms);
    walk(timer, {{Step::Sample, 5ms, 2000ms},
                 {Step::Silence, {}, 2000ms},
                 {Step::Silence, {}, 2000ms},
                 {Step::Sample, 3000ms, 2000ms}});
}

TEST(ResendTimer, TheAdaptiveWaitFollowsTheRoundTrip) {
    ResendTimer timer(ResendMode::Adaptive, 2000ms, 20ms);
    // Before any answer: the fixed wait.
    EXPECT_EQ(timer.Wait(), 2000ms);
    walk(timer, {
                    // First sample: SRTT 10, RTTVAR 5, RTO 10 + 4 * 5.
                    {Step::Sample, 10ms, 30ms},
                    // SRTT 10, RTTVAR 3.75: 25 ms.
                    {Step::Sample, 10ms, 25ms},
                    // Silence doubles the wait, up to the fixed wait.
                    {Step::Silence, {}, 50ms},
                    {Step::Silence, {}, 100ms},
                    {Step::Silence, {}, 200ms},
                    {Step::Silence, {}, 400ms},
                    {Step::Silence, {}, 800ms},
                    {Step::Silence, {}, 1600ms},
                    {Step::Silence, {}, 2000ms},
                    {Step::Silence, {}, 2000ms},
                    // An answer ends the backing off: RTTVAR 2.8125, SRTT 10.
                    {Step::Sample, 10ms, 22ms},
                    // A slow one raises it (SRTT 58.75, RTTVAR 99.6); one
                    // beyond the fixed wait stops there.
                    {Step::Sample, 400ms, 458ms},
                    {Step::Sample, 10000ms, 2000ms},
                });
}

TEST(ResendTimer, TheWaitStaysBetweenTheFloorAndTheFixedWait) {
    // Round trips of a millisecond: 1 + 4 * 0.5 is below the floor.
    ResendTimer fast(ResendMode::Adaptive, 2000ms, 20ms);
    walk(fast, {{Step::Sample, 1ms, 20ms}, {Step::Sample, 1ms, 20ms}});
    // A floor above the fixed wait is the fixed wait.
    ResendTimer odd(ResendMode::Adaptive, 100ms, 500ms);
    walk(odd, {{Step::Sample, 1ms, 100ms}, {Step::Silence, {}, 100ms}});
}

} // namespace
} // namespace qel::test
