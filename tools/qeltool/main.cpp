// qeltool: the printer service tool's command-line companion, for scripted
// and headless use. Same core code as the program, no windows.

#include "Commands.h"
#include "WindowsConsole.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    CLI::App app{"qeltool - printer service tool, command-line companion"};
    app.require_subcommand(1);
    app.set_version_flag("-v,--version", std::string("qeltool ") + QEL_VERSION);
    int exitCode = 0;
    qeltool::registerNetCommands(app, exitCode);
    qeltool::registerParamCommands(app, exitCode);
    qeltool::registerSendParamsCommand(app, exitCode);
    qeltool::registerFleetCommand(app, exitCode);
#ifdef _WIN32
    // The arguments in UTF-8, whatever the system's ANSI code page.
    qeltool::binaryStandardStreams();
    std::vector<std::string> args;
    std::string argError;
    if (!qeltool::windowsArguments(args, argError)) {
        std::cerr << "qeltool: " << argError << '\n';
        return 2;
    }
    std::vector<char*> argPointers;
    for (std::string& a : args) {
        argPointers.push_back(a.data());
    }
    argPointers.push_back(nullptr);
    argc = static_cast<int>(args.size());
    argv = argPointers.data();
#endif
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int rc = app.exit(e);
        return rc == 0 ? 0 : 2;   // usage errors exit with 2
    } catch (const std::exception& e) {
        // Whatever a command did not handle (out of memory, a file-system
        // error) ends it as a failure with a text, never as a crash.
        std::cerr << "qeltool: " << e.what() << '\n';
        return 1;
    }
    return exitCode;
}
