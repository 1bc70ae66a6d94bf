// The serial-port list on Windows: the values under HARDWARE\DEVICEMAP\SERIALCOMM
// name the ports that have a driver loaded ("COM1", "COM10").

#include "core/settings/Comm.h"

#include "core/text/Cp932.h"

#include <windows.h>

#include <algorithm>

namespace qel {

// A key name that cannot be converted from cp932, or a key that will not open, gives an empty
// list.
std::vector<std::string> ListSerialPorts(const std::string& source) {
    std::vector<std::string> names;
    std::wstring keyName;
    if (!text::cp932ToWide(source, keyName)) {
        return names;
    }
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName.c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return names;
    }
    DWORD valueCount = 0;
    DWORD longestName = 0;
    DWORD longestData = 0;
    // If RegQueryInfoKeyW fails, the list stays empty but the key is still closed.
    if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &valueCount,
                           &longestName, &longestData, nullptr, nullptr) == ERROR_SUCCESS) {
        // The query gives the longest value name in characters without its terminating null and
        // the longest data in bytes, so each buffer gets one extra character. The dataLength
        // passed below leaves that extra room out.
        std::wstring valueName(longestName + 1, L'\0');
        std::vector<BYTE> data(longestData + sizeof(wchar_t));
        for (DWORD i = 0; i < valueCount; ++i) {
            DWORD nameLength = static_cast<DWORD>(valueName.size());
            DWORD dataLength = static_cast<DWORD>(data.size() - sizeof(wchar_t));
            DWORD type = 0;
            if (::RegEnumValueW(key, i, valueName.data(), &nameLength, nullptr, &type, data.data(),
                                &dataLength) != ERROR_SUCCESS ||
                type != REG_SZ) {
                continue;
            }
            // The data is the port name; it need not end with a null.
            std::wstring port(reinterpret_cast<const wchar_t*>(data.data()),
                              dataLength / sizeof(wchar_t));
            while (!port.empty() && port.back() == L'\0') {
                port.pop_back();
            }
            std::string name;
            // Names that are empty once the nulls are stripped, or that cannot be converted to
            // cp932, are left out.
            if (!port.empty() && text::wideToCp932(port, name)) {
                names.push_back(name);
            }
        }
    }
    ::RegCloseKey(key);
    std::sort(names.begin(), names.end(), NaturalLess);
    // unique removes consecutive equal names left next to each other by the sort.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace qel
