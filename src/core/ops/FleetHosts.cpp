/*
 * Turns HOSTS text into checked printer records, then gives each record its own local file name.
 * ParseFleetHosts trims and splits each line into a host and an optional name, and stops at the
 * first bad or repeated entry, reporting its physical line. FleetLocalPaths expands the pattern
 * for the records in order and rejects a name that leaves the folder or a path already taken,
 * citing the line field the parser stored.
 */
#include "core/ops/FleetHosts.h"

#include "core/common/Language.h"
#include "core/text/Cp932.h"
#include "core/text/Printable.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace qel {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Byte-wise ASCII lowering, cast to unsigned char so bytes above 0x7F never reach tolower as
// negative values; used for the duplicate-host key.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// RFC 1123 host name: dot-separated labels of letters, digits and hyphens,
// 1-63 characters each, no hyphen at either end, 253 characters in all.
bool isHostName(std::string_view text) {
    if (text.empty() || text.size() > 253) {
        return false;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        const std::string_view label = text.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // An empty label catches a leading or trailing dot and "a..b"; "-a" or "a-" fail on the
        // hyphen at an end.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return false;
        }
        for (const char c : label) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') {
                return false;
            }
        }
        if (dot == std::string_view::npos) {
            return true;
        }
        start = dot + 1;
    }
}

// Bytes 0x80 and above pass, so multi-byte UTF-8 and cp932 names are not flagged; a tab inside a
// name, as in "Room\tA", is.
bool hasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

// A cp932 path as Windows compares names: ASCII letters in one case and
// '/' as '\\'; the second byte of a double-byte character is left alone.
std::string windowsKey(std::string_view path) {
    std::string key(path);
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto c = static_cast<unsigned char>(key[i]);
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
            ++i; // a lead byte: its trail byte may look like a letter
        } else if (c >= 'A' && c <= 'Z') {
            key[i] = static_cast<char>(c - 'A' + 'a');
        } else if (c == '/') {
            key[i] = '\\';
        }
    }
    return key;
}

// '/' or '\\' in a name; in cp932 (`cp932`) the second byte of a
// double-byte character may be 0x5C without being a '\\'.
bool holdsSeparator(std::string_view name, bool cp932) {
    // Without cp932 every byte is tested; no byte of a multi-byte UTF-8 character is 0x2F or 0x5C,
    // so UTF-8 names are not misread.
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (cp932 && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))) {
            ++i;
        } else if (c == '/' || c == '\\') {
            return true;
        }
    }
    return false;
}

std::string lineText(const std::string& language, int line) {
    return pickText(language, "HOSTS の " + std::to_string(line) + " 行目: ",
                    "HOSTS line " + std::to_string(line) + ": ");
}

} // namespace

bool IsDottedAddress(std::string_view text) {
    int parts = 0;
    std::size_t i = 0;
    // Each pass reads one run of digits; the <= lets a trailing dot, as in "1.2.3.", start an
    // empty run that fails.
    while (i <= text.size()) {
        std::size_t j = i;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            ++j;
        }
        const std::size_t digits = j - i;
        if (digits == 0 || digits > 3 || (digits > 1 && text[i] == '0')) {
            return false;
        }
        if (std::stoi(std::string(text.substr(i, digits))) > 255) {
            return false;
        }
        ++parts;
        if (j == text.size()) {
            break;
        }
        // A dot after the fourth part, as in "1.2.3.4.5", fails here; "1.2.3" ends the loop with
        // three parts.
        if (text[j] != '.' || parts == 4) {
            return false;
        }
        i = j + 1;
    }
    return parts == 4;
}

bool ParseFleetHosts(std::string_view text, const std::string& language,
                     std::vector<FleetHost>& hosts, std::string& error, HostsEncoding encoding) {
    // On a false return hosts keeps the lines accepted before the bad one.
    hosts.clear();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3); // a byte-order mark some editors write
    }
    std::map<std::string, int> seen; // host (lower case) -> line
    // Counts every physical line, blank and comment lines too, so messages match an editor's line
    // numbers.
    int number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without '\n' takes the rest of the text; the '\r' of CRLF files is dropped
        // next.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        while (!line.empty() && isBlank(line.front())) {
            line.remove_prefix(1);
        }
        while (!line.empty() && isBlank(line.back())) {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::size_t split = 0;
        while (split < line.size() && !isBlank(line[split])) {
            ++split;
        }
        FleetHost host;
        host.host = std::string(line.substr(0, split));
        std::string_view name = line.substr(split);
        while (!name.empty() && isBlank(name.front())) {
            name.remove_prefix(1);
        }
        host.name = std::string(name);
        host.line = number;

        const bool numeric = host.host.find_first_not_of("0123456789.") == std::string::npos;
        if (numeric ? !IsDottedAddress(host.host) : !isHostName(host.host)) {
            error = lineText(language, number) +
                    pickText(language,
                             "\"" + host.host + "\" は IPv4 アドレスでもホスト名でもありません",
                             "\"" + host.host + "\" is neither an IPv4 address nor a host name");
            return false;
        }
        if (host.host == "0.0.0.0" || host.host == "255.255.255.255") {
            error = lineText(language, number) +
                    pickText(language, host.host + " はプリンタのアドレスではありません",
                             host.host + " is not a printer's address");
            return false;
        }
        if (hasControl(host.name)) {
            error =
                lineText(language, number) + pickText(language, "名前に制御文字が含まれています",
                                                      "the name holds a control character");
            return false;
        }
        // Decoding only checks the name's encoding; host.name keeps the bytes as written.
        std::string converted;
        if (encoding == HostsEncoding::Utf8 ? !text::IsValidUtf8(host.name)
                                            : !text::cp932ToUtf8(host.name, converted)) {
            const char* what = encoding == HostsEncoding::Utf8 ? "UTF-8" : "cp932";
            error = lineText(language, number) +
                    pickText(language, std::string("名前が ") + what + " の文字列ではありません",
                             std::string("the name is not ") + what + " text");
            return false;
        }
        const auto [at, inserted] = seen.emplace(lower(host.host), number);
        if (!inserted) {
            error = lineText(language, number) +
                    pickText(language,
                             host.host + " は " + std::to_string(at->second) + " 行目にもあります",
                             host.host + " is already on line " + std::to_string(at->second));
            return false;
        }
        hosts.push_back(std::move(host));
    }
    if (hosts.empty()) {
        error = pickText(language, "HOSTS にプリンタがありません", "HOSTS lists no printer");
        return false;
    }
    return true;
}

bool FleetLocalPaths(std::string_view pattern, const std::vector<FleetHost>& hosts,
                     const std::string& language, std::vector<std::string>& paths,
                     std::string& error, bool windowsNames) {
    paths.clear();
    std::map<std::string, int> taken; // path as the file system compares it -> line
    for (const FleetHost& host : hosts) {
        // A line without a name uses its host for "{name}".
        const std::string name = host.name.empty() ? host.host : host.name;
        std::string path;
        std::size_t i = 0;
        while (i < pattern.size()) {
            if (pattern.substr(i, 6) == "{host}") {
                path += host.host;
                i += 6;
            } else if (pattern.substr(i, 6) == "{name}") {
                // Only names are checked: a leading dot covers ".", ".." and hidden files, while a
                // host already passed IsDottedAddress or isHostName and so holds no separator or
                // leading dot.
                if (name.empty() || name.front() == '.' || holdsSeparator(name, windowsNames)) {
                    error = lineText(language, host.line) +
                            pickText(language, "名前 \"" + name + "\" はファイル名に使えません",
                                     "the name \"" + name + "\" cannot be a file name");
                    return false;
                }
                path += name;
                i += 6;
            } else {
                path += pattern[i++];
            }
        }
        // With windowsNames "Out/A.prm" and "out\\a.PRM" share one key and collide; without it
        // paths are compared byte for byte.
        const auto [at, inserted] =
            taken.emplace(windowsNames ? windowsKey(path) : path, host.line);
        if (!inserted) {
            error = lineText(language, host.line) +
                    pickText(language,
                             std::to_string(at->second) + " 行目のプリンタと同じファイル " + path +
                                 " に書くことになります",
                             "would write the same file as line " + std::to_string(at->second) +
                                 ": " + path);
            return false;
        }
        paths.push_back(std::move(path));
    }
    return true;
}

} // namespace qel
