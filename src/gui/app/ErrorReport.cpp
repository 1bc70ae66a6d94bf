/*
 * Turns a captured exception into message text and shows it in an error box through the Dialogs
 * interface; reportException takes its text from describeException.
 */
#include "gui/app/ErrorReport.h"

#include "core/common/Dialogs.h"

namespace qel {

namespace {
constexpr const char* kUnknownError = "不明なエラーが発生しました。\nAn unknown error occurred.";
constexpr const char* kTitle = "KELMO Servanta";
} // namespace

std::string describeException(const std::exception_ptr& error) {
    std::string text;
    try {
        // A null pointer skips the rethrow, so the text stays empty and the general text is
        // returned.
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const std::exception& e) {
        text = e.what();
    } catch (const std::string& s) {
        text = s;
    } catch (const char* s) {
        text = s != nullptr ? s : "";
    } catch (...) {
    }
    // An empty what() or an empty thrown string also falls back to the two-language general text.
    return text.empty() ? kUnknownError : text;
}

void reportException(Dialogs& dialogs, const std::exception_ptr& error) {
    dialogs.message(describeException(error), kTitle, Buttons::Ok, Icon::Error);
}

} // namespace qel
