/*
 * Windows-only start-up helpers, both called by main before CLI11 parses. The arguments are read
 * again from the process's UTF-16 command line and converted to UTF-8, and stdin, stdout and
 * stderr are switched to binary mode.
 */
#ifdef _WIN32
#include "WindowsConsole.h"

#include "core/text/Cp932.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

namespace qeltool {

bool windowsArguments(std::vector<std::string>& args, std::string& error) {
    args.clear();
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        error = "cannot read the command line";
        return false;
    }
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        std::string arg;
        if (!qel::text::wideToUtf8(wide[i], arg)) {
            error = "argument " + std::to_string(i) + " is not valid UTF-16";
            ok = false;
        }
        // An argument that failed conversion is still pushed, and the loop then stops.
        args.push_back(std::move(arg));
    }
    ::LocalFree(wide);
    return ok;
}

void binaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

} // namespace qeltool
#endif
