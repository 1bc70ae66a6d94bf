#pragma once
// Errors that escape an event handler or the start-up are shown to the user
// as a message box with the error's text.

#include <exception>
#include <string>

namespace qel {

class Dialogs;

// The text of a thrown object: what() of a standard exception, the text of a
// thrown string, otherwise a general text (never empty).
std::string describeException(const std::exception_ptr& error);

// Shows `error` as an error box captioned with the program's title.
void reportException(Dialogs& dialogs, const std::exception_ptr& error);

} // namespace qel
