# nlohmann-json for the Windows build: the header-only library of the host's
# nlohmann-json3-dev, offered without the host's /usr/include as a whole.
include(${CMAKE_CURRENT_LIST_DIR}/HostHeaders.cmake)
qel_host_header_target(nlohmann_json::nlohmann_json nlohmann)
set(nlohmann_json_FOUND TRUE)
set(nlohmann_json_VERSION 3.11.2)
