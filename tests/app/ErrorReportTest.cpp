/*
 * Checks that describeException gives every captured exception a text. A standard exception's
 * text, a std::string and a string literal pass through. Any other object, an empty text or a null
 * pointer give the bilingual unknown-error text. reportException shows that text in one error box
 * with an OK button.
 */
#include "gui/app/ErrorReport.h"

#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace qel::test {
namespace {

// Throws and catches the value, so the test holds a real exception_ptr carrying it.
template <class T> std::exception_ptr thrown(T value) {
    try {
        throw value;
    } catch (...) {
        return std::current_exception();
    }
}

TEST(ErrorReport, EveryThrownObjectGetsAText) {
    const std::string unknown = "不明なエラーが発生しました。\nAn unknown error occurred.";
    EXPECT_EQ(describeException(thrown(std::runtime_error("ファイルを開けません"))),
              "ファイルを開けません");
    EXPECT_EQ(describeException(thrown(std::string("FileReadError"))), "FileReadError");
    EXPECT_EQ(describeException(thrown("FileReadError")), "FileReadError");
    EXPECT_EQ(describeException(thrown(42)), unknown);
    // An empty what() counts as no text at all.
    EXPECT_EQ(describeException(thrown(std::runtime_error(""))), unknown);
    EXPECT_EQ(describeException(nullptr), unknown);

    ScriptedDialogs dialogs;
    reportException(dialogs, thrown(std::runtime_error("boom")));
    ASSERT_EQ(dialogs.messages.size(), 1U);
    EXPECT_EQ(dialogs.messages[0].text, "boom");
    EXPECT_EQ(dialogs.messages[0].caption, "KELMO Servanta");
    EXPECT_EQ(dialogs.messages[0].icon, Icon::Error);
    EXPECT_EQ(dialogs.messages[0].buttons, Buttons::Ok);
}

} // namespace
} // namespace qel::test
