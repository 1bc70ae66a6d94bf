// Texts from printers and files on their way to a terminal or a table.

#include "core/text/Printable.h"

#include <gtest/gtest.h>

namespace qel::text {
namespace {

// Checks ReplaceControls against a table of named cases, the name printed with any failure.
// Ordinary and Japanese text pass unchanged, while each control character, DEL and C1 control
// becomes one '?'. A no-break space stays, and each byte of broken or overlong UTF-8 becomes '?'.
// With keepLineBreaks only the line feed survives, so "a\r\nb" gives "a?\nb".
TEST(ReplaceControls, ReplacesEveryControlCharacterAndKeepsTheRest) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
        bool keepLineBreaks = false;
    };
    const Case cases[] = {
        {"plain", "Disk full", "Disk full"},
        {"Japanese", "ディスクが一杯", "ディスクが一杯"},
        {"escape sequence", "\x1b]0;title\x07x", "?]0;title?x"},
        {"line breaks and tab", "a\r\nb\tc", "a??b?c"},
        {"line feed kept", "a\r\nb", "a?\nb", true},
        {"DEL",
         "a\x7f"
         "b",
         "a?b"},
        {"C1 controls",
         "a\xC2\x9B"
         "1m\xC2\x80\xC2\x9F",
         "a?1m??"},
        {"first character after C1", "\xC2\xA0", "\xC2\xA0"}, // no-break space stays
        {"broken UTF-8",
         "a\x9B"
         "b\xE3\x81",
         "a?b??"},
        {"overlong encoding", "\xC0\x9B", "??"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReplaceControls(c.in, c.keepLineBreaks), c.out) << c.name;
    }
}

} // namespace
} // namespace qel::text
