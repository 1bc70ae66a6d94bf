/*
 * Sends a command's output bytes to a named file, replaced whole, or for "-" straight to standard
 * output's descriptor, looping until all are written.
 */
#include "Commands.h"

#include "core/common/FileIo.h"
#include "core/text/Cp932.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace qeltool {

bool writeOutputFile(const std::string& path, std::string_view bytes, std::string* error) {
    if (path != "-") {
        return qel::writeFileAtomically(qel::text::pathFromArgument(path), bytes, error);
    }
    // Flushing first keeps text printed earlier through stdio ahead of these raw bytes.
    std::fflush(stdout);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes fails with EIO, so the loop cannot spin.
        if (n <= 0) {
            if (error != nullptr) {
                *error = std::string("cannot write to standard output: ") +
                         std::strerror(n < 0 ? errno : EIO);
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace qeltool
