/*
 * Orders and looks up serial port names. NaturalLess compares names so that numbered ports sort by
 * number. Both constructors fill PortNames from ListSerialPorts at construction, and IndexOf finds
 * a name there by exact, case-sensitive comparison.
 */
#include "core/settings/Comm.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace qel {

// Natural order: digit runs compare by value, so ttyS2 comes before ttyS10.
bool NaturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (std::isdigit(ca) && std::isdigit(cb)) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) {
                ++ei;
            }
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) {
                ++ej;
            }
            std::string_view na(a.data() + i, ei - i);
            std::string_view nb(b.data() + j, ej - j);
            // Leading zeros are dropped but one digit is kept, so "007" and "7" compare equal and
            // the walk goes on after both runs.
            while (na.size() > 1 && na.front() == '0') {
                na.remove_prefix(1);
            }
            while (nb.size() > 1 && nb.front() == '0') {
                nb.remove_prefix(1);
            }
            // With leading zeros gone, the shorter run is the smaller number; runs of equal length
            // compare digit by digit, so "2" comes before "10".
            if (na.size() != nb.size()) {
                return na.size() < nb.size();
            }
            if (na != nb) {
                return na < nb;
            }
            i = ei;
            j = ej;
            continue;
        }
        // Any other bytes compare as unsigned values.
        if (ca != cb) {
            return ca < cb;
        }
        ++i;
        ++j;
    }
    // Whatever is left decides: "COM" comes before "COM1", and two names equal to the end give
    // false both ways.
    return a.size() - i < b.size() - j;
}

Comm::Comm() : PortNames(ListSerialPorts()) {}

Comm::Comm(const std::string& source) : PortNames(ListSerialPorts(source)) {}

std::int32_t Comm::IndexOf(const std::string& name) const {
    const auto it = std::find(PortNames.begin(), PortNames.end(), name);
    // If a name repeats, the first match wins.
    return it == PortNames.end() ? -1 : static_cast<std::int32_t>(it - PortNames.begin());
}

} // namespace qel
