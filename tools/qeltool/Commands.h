#pragma once
// Each group of subcommands registers itself on the application. A
// subcommand's callback stores its exit code in `exitCode`.

#include <CLI/CLI.hpp>

namespace qeltool {

void registerNetCommands(CLI::App& app, int& exitCode);
void registerParamCommands(CLI::App& app, int& exitCode);

} // namespace qeltool
