#include "core/settings/ProfileFile.h"

#include "core/common/FileIo.h"
#include "core/text/Cp932.h"

#include <charconv>
#include <filesystem>

namespace qel {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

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

std::string lowerAsciiText(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
        c = lowerAscii(c);
    }
    return key;
}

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
    std::string_view v = trim(line.substr(line.find('=') + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return v;
}

} // namespace

std::optional<std::int32_t> parseInt32(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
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
    if (path_.empty()) {
        return true;
    }
    std::vector<std::uint8_t> bytes;
    std::error_code ec;
    if (std::filesystem::exists(path_, ec)) {
        if (!readWholeFile(path_, bytes, error)) {
            return false;
        }
    } else if (ec) {
        if (error != nullptr) {
            *error = "cannot read " + text::displayPath(path_) + ": " + ec.message();
        }
        return false;
    }
    parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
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

void ProfileFile::parse(std::string_view bytes) {
    blocks_.assign(1, Block{});
    sectionIndex_.clear();
    std::size_t pos = 0;
    bool eolKnown = false;
    auto take = [this](std::string text, bool hasEnd) {
        if (sectionName(text)) {
            addSection(std::move(text));
            blocks_.back().lines.back().hasEnd = hasEnd;
        } else {
            blocks_.back().lines.push_back({std::move(text), hasEnd});
        }
    };
    while (pos < bytes.size()) {
        const std::size_t nl = bytes.find('\n', pos);
        if (nl == std::string_view::npos) {
            take(std::string(bytes.substr(pos)), false);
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
        take(std::string(bytes.substr(pos, end - pos)), true);
        pos = nl + 1;
    }
}

void ProfileFile::addSection(std::string header) {
    const std::string name = lowerAsciiText(*sectionName(header));
    blocks_.push_back(Block{{Line{std::move(header), true}}});
    sectionIndex_.try_emplace(name, blocks_.size() - 1);
}

ProfileFile::Line* ProfileFile::lastLine() {
    for (std::size_t b = blocks_.size(); b-- > 0;) {
        if (!blocks_[b].lines.empty()) {
            return &blocks_[b].lines.back();
        }
    }
    return nullptr;
}

std::vector<std::string> ProfileFile::sectionNames() const {
    // A name is listed at its first section, the one the index holds.
    std::vector<std::string> names;
    for (std::size_t b = 1; b < blocks_.size(); ++b) {
        const std::string_view name = *sectionName(blocks_[b].lines.front().text);
        if (const auto it = sectionIndex_.find(lowerAsciiText(name));
            it != sectionIndex_.end() && it->second == b) {
            names.emplace_back(name);
        }
    }
    return names;
}

std::size_t ProfileFile::findSection(std::string_view section) const {
    const auto it = sectionIndex_.find(lowerAsciiText(section));
    return it == sectionIndex_.end() ? npos : it->second;
}

std::size_t ProfileFile::findKey(std::size_t block, std::string_view key) const {
    const std::vector<Line>& lines = blocks_[block].lines;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (auto k = keyName(lines[i].text); k && equalsNoCase(*k, key)) {
            return i;
        }
    }
    return npos;
}

std::optional<std::string> ProfileFile::read(std::string_view section, std::string_view key) const {
    const std::size_t block = findSection(section);
    if (block == npos) {
        return std::nullopt;
    }
    const std::size_t line = findKey(block, key);
    if (line == npos) {
        return std::nullopt;
    }
    return std::string(valueOf(blocks_[block].lines[line].text));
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
    if (applyWrite(section, key, clean)) {
        edits_.push_back({false, std::string(section), std::string(key), std::move(clean)});
        dirty_ = true;
    }
}

bool ProfileFile::applyWrite(std::string_view section, std::string_view key, std::string_view value) {
    std::string entry = std::string(key) + "=" + std::string(value);
    // An entry spelt like a section header ("[k]=v") is one when the file is
    // read again: the held copy is then read again at once, so that every
    // look-up after this write finds what a fresh read of the file would.
    const bool entryIsHeader = sectionName(entry).has_value();
    const std::size_t block = findSection(section);
    if (block == npos) {
        if (Line* last = lastLine()) {
            last->hasEnd = true;
        }
        addSection("[" + std::string(section) + "]");
        blocks_.back().lines.push_back({std::move(entry), true});
    } else {
        std::vector<Line>& lines = blocks_[block].lines;
        const std::size_t line = findKey(block, key);
        if (line != npos) {
            // Keep the key as it is spelt in the file; replace only the value.
            std::string& t = lines[line].text;
            std::string updated =
                std::string(trim(t.substr(0, t.find('=')))) + "=" + std::string(value);
            if (updated == t) {
                return false;
            }
            t = std::move(updated);
            if (sectionName(t)) {
                parse(bytes()); // "[k=v]": the same as a new entry spelt so
            }
            return true;
        }
        // After the last entry of the section (comments and blank lines after
        // it belong to what follows), or right after the header.
        std::size_t at = 1;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            if (keyName(lines[i].text)) {
                at = i + 1;
            }
        }
        if (at == lines.size() && block + 1 == blocks_.size()) {
            lines.back().hasEnd = true;
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(entry), true});
    }
    if (entryIsHeader) {
        parse(bytes());
    }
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
    const std::size_t block = findSection(section);
    if (block == npos) {
        return false;
    }
    const std::size_t line = findKey(block, key);
    if (line == npos) {
        return false;
    }
    std::vector<Line>& lines = blocks_[block].lines;
    const bool hadEnd = lines[line].hasEnd;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line));
    // The last line of the file went: the line before it ends the file now.
    if (!hadEnd && line == lines.size()) {
        lines.back().hasEnd = false;
    }
    return true;
}

std::string ProfileFile::bytes() const {
    std::string out;
    for (const Block& b : blocks_) {
        for (const Line& l : b.lines) {
            out += l.text;
            if (l.hasEnd) {
                out += eol_;
            }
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
    edits_.clear();
    dirty_ = false;
    return true;
}

} // namespace qel
