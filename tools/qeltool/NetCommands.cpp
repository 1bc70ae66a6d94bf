#include "Commands.h"

namespace qeltool {

void registerNetCommands(CLI::App& /*app*/, int& /*exitCode*/) {}

} // namespace qeltool
