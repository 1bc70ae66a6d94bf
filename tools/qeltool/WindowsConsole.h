#pragma once
// qeltool's start on Windows: the command line in UTF-8, as on the other
// systems, and the standard streams in binary mode, so outputs match the
// other systems' byte for byte.

#ifdef _WIN32
#include <string>
#include <vector>

namespace qeltool {

// Fills `args` with the command line's arguments converted from UTF-16, the
// form Windows keeps them in, to UTF-8, whatever the system's ANSI code page.
// Paths become UTF-16 again where they are used (text::pathFromArgument);
// texts become cp932 where the printer or an image needs them. False with a
// text when an argument is not valid UTF-16.
bool windowsArguments(std::vector<std::string>& args, std::string& error);

// Standard input, output and error without the CR LF translation.
void binaryStandardStreams();

} // namespace qeltool
#endif
