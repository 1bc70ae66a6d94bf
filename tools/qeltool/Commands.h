#pragma once
// Each group of subcommands registers itself on the application. A
// subcommand's callback stores its exit code in `exitCode`.

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>

namespace qeltool {

void registerNetCommands(CLI::App& app, int& exitCode);
void registerParamCommands(CLI::App& app, int& exitCode);
void registerFleetCommand(CLI::App& app, int& exitCode);
void registerSendParamsCommand(CLI::App& app, int& exitCode);

// Writes an output file named on the command line: "-" is standard output,
// anything else goes through qel::writeFileAtomically (a device or pipe is
// written into, not replaced).
// False with a reason (UTF-8).
bool writeOutputFile(const std::string& path, std::string_view bytes, std::string* error);

} // namespace qeltool
