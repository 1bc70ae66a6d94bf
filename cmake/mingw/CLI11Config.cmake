# CLI11 for the Windows build: the header-only library of the host's
# libcli11-dev, offered without the host's /usr/include as a whole.
include(${CMAKE_CURRENT_LIST_DIR}/HostHeaders.cmake)
qel_host_header_target(CLI11::CLI11 CLI)
set(CLI11_FOUND TRUE)
