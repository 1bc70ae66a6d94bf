#pragma once
// qeltool's start on Windows: the command line as the core's cp932 bytes and
// the standard streams in binary mode, so outputs match the other systems'
// byte for byte.

#ifdef _WIN32
#include <string>
#include <vector>

namespace qeltool {

// Fills `args` with the command line's arguments converted from UTF-16, the
// form Windows keeps them in, to cp932, whatever the system's ANSI code page.
// False with a text when an argument holds a character cp932 lacks.
bool windowsArguments(std::vector<std::string>& args, std::string& error);

// Standard input, output and error without the CR LF translation.
void binaryStandardStreams();

} // namespace qeltool
#endif
