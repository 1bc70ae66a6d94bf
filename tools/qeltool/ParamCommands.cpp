#include "Commands.h"

namespace qeltool {

void registerParamCommands(CLI::App& /*app*/, int& /*exitCode*/) {}

} // namespace qeltool
