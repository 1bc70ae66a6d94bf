/*
 * Keeps an INI file as a vector of lines, each flagged with whether a line end followed it, and
 * maps section and key lookups onto indices in that vector. parse() splits the bytes and notes the
 * first line end it sees; bytes() joins the lines again with that one line end. write() and
 * deleteKey() change the lines through applyWrite() and applyDelete() and log each change that
 * altered something in edits_. reload() parses the disk copy again and replays that log, and
 * flush() calls reload() right before writing, so changes others made to the file are kept. The
 * log and dirty_ are cleared only after a successful commit.
 */
#include "core/settings/ProfileFile.h"

#include "core/common/FileIo.h"
#include "core/text/Cp932.h"

#include <charconv>
#include <filesystem>

namespace qel {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A trailing '\r' is dropped as well, since parse() removes only the one directly before each
// '\n'.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// "[name]" -> name; nothing when the line is not a section header.
std::optional<std::string_view> sectionName(std::string_view line) {
    const std::string_view t = trim(line);
    if (t.empty() || t.front() != '[') {
        return std::nullopt;
    }
    // Text after ']' is ignored: "[Window] x" gives "Window", and "[]" gives an empty name.
    const std::size_t close = t.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return trim(t.substr(1, close - 1));
}

bool isComment(std::string_view line) {
    const std::string_view t = trim(line);
    return !t.empty() && t.front() == ';';
}

// "key=value" -> key; nothing for comments and lines without '='.
std::optional<std::string_view> keyName(std::string_view line) {
    // Only lines starting with ';' are comments; such a line is no key even when it holds '='.
    if (isComment(line)) {
        return std::nullopt;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        return std::nullopt;
    }
    return trim(line.substr(0, eq));
}

std::string_view valueOf(std::string_view line) {
    // Callers pass only lines that keyName() accepted, so a '=' is there. Quotes go only as a
    // matching pair around the whole value: "\"abc\"" gives abc, while "\"abc'" and a lone quote
    // are kept as they are.
    std::string_view v = trim(line.substr(line.find('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return v;
}

} // namespace

std::optional<std::int32_t> parseInt32(std::string_view text) {
    text = trim(text);
    // from_chars takes no '+', so it is removed here; "+-5" is refused, because from_chars would
    // otherwise read the '-' that follows.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out-of-range values, trailing text ("12ab") and an empty or lone "+" all give nothing; "
    // +42 " gives 42.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

ProfileFile::ProfileFile(std::filesystem::path path) : path_(std::move(path)) {
    // A file that exists but cannot be read reads as empty; flush() reads it
    // again and refuses to replace it while it stays unreadable.
    (void)reload(nullptr);
}

bool ProfileFile::reload(std::string* error) {
    // A profile made by fromBytes() has no path: nothing is read, and the held lines and edits
    // stay as they are.
    if (path_.empty()) {
        return true;
    }
    std::vector<std::uint8_t> bytes;
    std::error_code ec;
    if (std::filesystem::exists(path_, ec)) {
        if (!readWholeFile(path_, bytes, error)) {
            // On a failed read the function returns before parse(), so the held lines are kept.
            return false;
        }
    } else if (ec) {
        if (error != nullptr) {
            *error = "cannot read " + text::displayPath(path_) + ": " + ec.message();
        }
        return false;
    }
    // A file that does not exist reaches here with no bytes, which clears lines_ before the edits
    // are replayed onto it.
    parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // Edits are replayed in the order they were made, so a delete followed by a write of the same
    // key ends with the key present.
    for (const Edit& e : edits_) {
        if (e.erase) {
            applyDelete(e.section, e.key);
        } else {
            applyWrite(e.section, e.key, e.value);
        }
    }
    return true;
}

ProfileFile ProfileFile::fromBytes(std::string_view bytes) {
    ProfileFile p;
    p.parse(bytes);
    return p;
}

// eol_ is reset only when a '\n' is found, so text without one keeps the earlier (or default
// "\r\n") line end. Example: "a\r\nb" gives {"a", end} and {"b", no end} with eol_ "\r\n"; a final
// '\n' adds no empty line.
void ProfileFile::parse(std::string_view bytes) {
    lines_.clear();
    std::size_t pos = 0;
    bool eolKnown = false;
    while (pos < bytes.size()) {
        const std::size_t nl = bytes.find('\n', pos);
        if (nl == std::string_view::npos) {
            lines_.push_back({std::string(bytes.substr(pos)), false});
            break;
        }
        std::size_t end = nl;
        const bool crlf = end > pos && bytes[end - 1] == '\r';
        if (crlf) {
            --end;
        }
        if (!eolKnown) {
            eol_ = crlf ? "\r\n" : "\n";
            eolKnown = true;
        }
        lines_.push_back({std::string(bytes.substr(pos, end - pos)), true});
        pos = nl + 1;
    }
}

// Names are compared without regard to case, and the spelling of the first occurrence is kept.
std::vector<std::string> ProfileFile::sectionNames() const {
    std::vector<std::string> names;
    for (const Line& l : lines_) {
        if (auto name = sectionName(l.text)) {
            bool seen = false;
            for (const std::string& n : names) {
                seen = seen || equalsNoCase(n, *name);
            }
            if (!seen) {
                names.emplace_back(*name);
            }
        }
    }
    return names;
}

std::size_t ProfileFile::findSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (auto name = sectionName(lines_[i].text); name && equalsNoCase(*name, section)) {
            return i;
        }
    }
    return std::string::npos;
}

std::size_t ProfileFile::sectionEnd(std::size_t header) const {
    // Lines before the first header belong to no section; a section runs up to the next header or
    // the end of the file.
    std::size_t i = header + 1;
    while (i < lines_.size() && !sectionName(lines_[i].text)) {
        ++i;
    }
    return i;
}

std::size_t ProfileFile::findKey(std::size_t header, std::string_view key) const {
    // Only the section at `header` is searched, so keys in a later section of the same name are
    // never found.
    const std::size_t end = sectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (auto k = keyName(lines_[i].text); k && equalsNoCase(*k, key)) {
            return i;
        }
    }
    return std::string::npos;
}

std::optional<std::string> ProfileFile::read(std::string_view section, std::string_view key) const {
    const std::size_t header = findSection(section);
    if (header == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t line = findKey(header, key);
    if (line == std::string::npos) {
        return std::nullopt;
    }
    return std::string(valueOf(lines_[line].text));
}

std::string ProfileFile::readString(std::string_view section, std::string_view key,
                                    std::string_view def) const {
    auto v = read(section, key);
    return v ? *v : std::string(def);
}

std::int32_t ProfileFile::readInt(std::string_view section, std::string_view key,
                                  std::int32_t def) const {
    auto v = read(section, key);
    if (!v) {
        return def;
    }
    return parseInt32(*v).value_or(def);
}

void ProfileFile::write(std::string_view section, std::string_view key, std::string_view rawValue) {
    // A line end inside a value would split it into lines of its own.
    std::string clean(rawValue);
    std::erase_if(clean, [](char c) { return c == '\r' || c == '\n'; });
    // Nothing is logged and dirty_ is left alone when the line already reads key=value exactly.
    if (applyWrite(section, key, clean)) {
        edits_.push_back({false, std::string(section), std::string(key), std::move(clean)});
        dirty_ = true;
    }
}

bool ProfileFile::applyWrite(std::string_view section, std::string_view key, std::string_view value) {
    std::size_t header = findSection(section);
    if (header == std::string::npos) {
        // The old last line gets a line end so the new header does not join it.
        if (!lines_.empty()) {
            lines_.back().hasEnd = true;
        }
        lines_.push_back({"[" + std::string(section) + "]", true});
        lines_.push_back({std::string(key) + "=" + std::string(value), true});
        return true;
    }
    const std::size_t line = findKey(header, key);
    if (line != std::string::npos) {
        // Keep the key as it is spelt in the file; replace only the value.
        std::string& t = lines_[line].text;
        // Blanks around '=' are not kept: "Port = COM1" becomes "Port=COM2", and writing COM1
        // again still counts as a change, because the text differs.
        const std::string updated = std::string(trim(t.substr(0, t.find('=')))) + "=" + std::string(value);
        if (updated == t) {
            return false;
        }
        t = updated;
        return true;
    }
    // After the last entry of the section (comments and blank lines after it
    // belong to what follows), or right after the header.
    std::size_t at = header + 1;
    for (std::size_t i = header + 1, end = sectionEnd(header); i < end; ++i) {
        if (keyName(lines_[i].text)) {
            at = i + 1;
        }
    }
    // The new line goes at the end of the file, so the line before it needs a line end; the new
    // line gets one too.
    if (at == lines_.size() && !lines_.empty()) {
        lines_.back().hasEnd = true;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                  Line{std::string(key) + "=" + std::string(value), true});
    return true;
}

void ProfileFile::writeInt(std::string_view section, std::string_view key, std::int32_t value) {
    write(section, key, std::to_string(value));
}

void ProfileFile::deleteKey(std::string_view section, std::string_view key) {
    if (applyDelete(section, key)) {
        edits_.push_back({true, std::string(section), std::string(key), {}});
        dirty_ = true;
    }
}

bool ProfileFile::applyDelete(std::string_view section, std::string_view key) {
    const std::size_t header = findSection(section);
    if (header == std::string::npos) {
        return false;
    }
    const std::size_t line = findKey(header, key);
    if (line == std::string::npos) {
        return false;
    }
    const bool hadEnd = lines_[line].hasEnd;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(line));
    // After erase, `line == size()` means the deleted line was the last one; if it had no line
    // end, the new last line loses its own, so the file still ends without one.
    if (!hadEnd && !lines_.empty() && line == lines_.size()) {
        lines_.back().hasEnd = false;
    }
    return true;
}

std::string ProfileFile::bytes() const {
    std::string out;
    // Every line gets the single eol_, so a file with mixed line ends comes out with the first
    // kind only.
    for (const Line& l : lines_) {
        out += l.text;
        if (l.hasEnd) {
            out += eol_;
        }
    }
    return out;
}

bool ProfileFile::flush(std::string* error) {
    if (!dirty_) {
        return true;
    }
    if (path_.empty()) {
        if (error != nullptr) {
            *error = "no file";
        }
        return false;
    }
    std::string why;
    // Reading the disk copy again right before writing means a write done here never drops keys
    // that others added meanwhile; if that read fails, nothing is written.
    if (!reload(&why)) {
        if (error != nullptr) {
            *error = why + "; it was left unchanged";
        }
        return false;
    }
    // A new file is readable by its owner alone: it may hold the password.
    AtomicFileWriter writer;
    if (!writer.Open(path_, error, 0600) || !writer.Write(bytes(), error) ||
        !writer.Commit(error)) {
        return false;
    }
    // The edits are dropped only after the commit, so a failed flush keeps them for the next
    // attempt.
    edits_.clear();
    dirty_ = false;
    return true;
}

} // namespace qel
