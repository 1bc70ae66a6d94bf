/*
 * Reads a machine type's definition file (cp932 text) into a TQELFormatData and indexes it by data
 * ID. The first line must contain "config:", and the model name is whatever follows its first 7
 * bytes. Entry lines before the first section header are the top-level definitions. An entry whose
 * second field names a section pulls in that section's entries, depth first, with IDs offset and
 * descriptions prefixed by its own. Loader reports any error by storing its message and throwing
 * Failure, which DefinitionsFromBytes catches.
 */
#include "core/params/QelFormatData.h"

#include "core/params/Misc.h"

#include "core/common/FileIo.h"
#include "core/text/Cp932.h"

#include <unordered_map>
#include <unordered_set>

namespace qel {
namespace {


// These are cp932 lead bytes: the byte after one is skipped when scanning for ']'.
bool isLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Position of the first ']' as a character (a trail byte of a double-byte
// character is never taken for one), or npos.
std::size_t findCloseBracket(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ']') {
            return i;
        }
        if (isLeadByte(static_cast<unsigned char>(s[i]))) {
            ++i;
        }
    }
    return std::string_view::npos;
}

// "[NAME]..." with at least one character between the brackets.
bool looksLikeHeader(std::string_view s) {
    if (s.empty() || s.front() != '[') {
        return false;
    }
    const std::size_t close = findCloseBracket(s);
    // The test close >= 2 demands a non-empty name: "[]" has close 1 and is no header.
    return close != std::string_view::npos && close >= 2;
}

std::string_view trim(std::string_view s) {
    // Any byte at or below 0x20 counts as blank, so control characters are trimmed too. Bytes
    // above 0x7F are never trimmed.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) {
        s.remove_prefix(1);
    }
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) {
        s.remove_suffix(1);
    }
    return s;
}

std::vector<std::string_view> splitLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(bytes.substr(start, i - start));
            // CR LF, a lone CR and a lone LF each end one line: "a\r\nb" gives two lines, and
            // "a\n\nb" gives three, with an empty middle one.
            i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // A final line without a newline is kept. A trailing newline adds no empty line.
    if (start < bytes.size()) {
        lines.push_back(bytes.substr(start));
    }
    return lines;
}

// Fields split at commas and tabs, each trimmed; a separator at the very end
// adds no empty field.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ',' || line[i] == '\t') {
            fields.push_back(trim(line.substr(start, i - start)));
            start = i + 1;
        }
    }
    // An empty field between separators is kept: "1,A,,x," gives 1, A, an empty field, and x.
    if (start < line.size()) {
        fields.push_back(trim(line.substr(start)));
    }
    return fields;
}

enum class Kind { Skip, Header, Entry };

// One parsed line. `raw` keeps the untrimmed bytes for messages and section names. `fields` is
// filled only for Header and Entry lines.
struct Line {
    std::string_view raw;
    Kind kind = Kind::Skip;
    std::vector<std::string_view> fields;
};

// Thrown only after fail has stored the message, so the catcher needs nothing from the exception
// object.
struct Failure {}; // the message is in the loader's message

class Loader {
public:
    Loader(const std::string& path, std::string& message, std::string_view language)
        : path_(path), message_(message), language_(language) {}

    void run(std::string_view bytes, std::string& modelName, TFormatArray& out);

private:
    // A converted entry line. `section` is its second field, either naming a sub-section or empty.
    struct Entry {
        std::uint16_t id = 0;
        std::string_view section;
        TFormat format;
    };

    [[noreturn]] void fail(const std::string& text) {
        message_ = text;
        throw Failure{};
    }
    [[noreturn]] void syntaxError(std::size_t index) {
        // This message is Japanese whatever the language, and shows the line number counted from
        // 1.
        fail("シンタックスエラー：\n" + path_ + " [" + std::to_string(index + 1) + "行目]\n\n" +
             text::displayFromCp932(lines_[index].raw) + "\n\n読み込みに失敗しました");
    }
    // "PATH [N行目]" / "PATH [line N]"
    [[nodiscard]] std::string lineRef(std::size_t index) const {
        const std::string n = std::to_string(index + 1);
        return path_ + " [" + pickText(language_, n + "行目", "line " + n) + "]";
    }
    [[noreturn]] void sectionError(const char* ja, const char* en, std::string_view name,
                                   std::size_t index) {
        fail(std::string(pickText(language_, ja, en)) + "\n[" + text::displayFromCp932(name) +
             "]\n" + lineRef(index));
    }

    Entry convert(std::size_t index, bool inSection);
    void append(TFormat format, std::size_t index);
    // Header line of the section named `name`, or npos.
    [[nodiscard]] std::size_t findSection(std::string_view name) const;
    void expand(std::size_t header, const TFormat& parent, std::size_t referringLine);

    // These members are references: the Loader must not outlive the caller's path string and
    // result message.
    const std::string& path_;
    std::string& message_;
    std::string_view language_;
    std::vector<Line> lines_;
    // The keys view into the file bytes, which must stay alive while run executes.
    std::unordered_map<std::string_view, std::size_t> sections_;
    TFormatArray* out_ = nullptr;
    // A running total of description bytes over every appended definition, checked against
    // kMaxDescriptionBytes.
    std::size_t descriptionBytes_ = 0;
};

Loader::Entry Loader::convert(std::size_t index, bool inSection) {
    const auto& f = lines_[index].fields;
    // An entry needs at least the ID, section, size and description fields; fewer fields is a
    // syntax error.
    if (f.size() < 4) {
        syntaxError(index);
    }
    Entry e;
    std::int32_t id = 0;
    if (!ParseDefinitionInt(f[0], id) || !ParseDefinitionInt(f[2], e.format.Size)) {
        syntaxError(index);
    }
    // Only the low 16 bits of the parsed ID are kept: 0x12345 becomes 0x2345, and -1 becomes
    // 0xFFFF.
    e.id = static_cast<std::uint16_t>(static_cast<std::uint32_t>(id) & 0xFFFFu);
    e.section = f[1];
    e.format.DataId = e.id;
    e.format.Description = std::string(f[3]);
    // A range needs both the fifth and sixth fields to be non-empty; otherwise HasRange stays
    // false and the row shows no limits.
    if (f.size() >= 6 && !f[4].empty() && !f[5].empty()) {
        // Inside a sub-section "/*" in the fifth field starts a trailing comment.
        if (!(inSection && f[4].find("/*") != std::string_view::npos)) {
            std::int32_t lo = 0;
            std::int32_t hi = 0;
            if (!ParseDefinitionInt(f[4], lo) || !ParseDefinitionInt(f[5], hi)) {
                syntaxError(index);
            }
            e.format.HasRange = true;
            e.format.Minimum = lo;
            e.format.Maximum = hi;
        }
    }
    return e;
}

void Loader::append(TFormat format, std::size_t index) {
    // The count is checked before adding, so the list never exceeds kMaxDefinitions. For a
    // referring entry appended after its section, the line reported is the referring line.
    if (out_->size() >= TQELFormatData::kMaxDefinitions) {
        fail(std::string(pickText(language_, "定義の数が多すぎます：",
                                  "The file expands to too many definitions:")) +
             "\n" + lineRef(index));
    }
    // Each appended definition counts, including expanded copies, so a section referenced twice
    // counts twice.
    descriptionBytes_ += format.Description.size();
    if (descriptionBytes_ > TQELFormatData::kMaxDescriptionBytes) {
        const std::string limit = std::to_string(TQELFormatData::kMaxDescriptionBytes);
        fail(pickText(language_, "説明の合計が " + limit + " バイトを超えます：",
                      "The descriptions expand to more than " + limit + " bytes:") +
             "\n" + lineRef(index));
    }
    out_->push_back(std::move(format));
}

std::size_t Loader::findSection(std::string_view name) const {
    const auto it = sections_.find(name);
    return it == sections_.end() ? std::string_view::npos : it->second;
}

// Depth first: the entries of a section (and of the sections they name)
// stand before the definition of the line that names them.
void Loader::expand(std::size_t header, const TFormat& parent, std::size_t referringLine) {
    // Each frame is one section being read. Keeping the frames on a vector instead of the call
    // stack bounds the depth by kMaxNesting alone.
    struct Frame {
        std::size_t header;
        std::size_t next; // next line to read
        std::uint16_t baseId;
        std::string baseText;
        std::size_t referringLine;
        TFormat pending; // the referring entry's own definition
        bool hasPending;
    };
    std::vector<Frame> stack;
    // A section is in `open` from its push until its frame pops; meeting it again while it is open
    // is a cycle.
    std::unordered_set<std::size_t> open; // headers being expanded
    stack.push_back(
        {header, header + 1, parent.DataId, parent.Description, referringLine, {}, false});
    open.insert(header);
    while (!stack.empty()) {
        Frame& top = stack.back();
        std::size_t i = top.next;
        // Skip lines, which are blank lines, comments and the first line, are passed over. A
        // section ends at the next header or at the end of the file.
        while (i < lines_.size() && lines_[i].kind == Kind::Skip) {
            ++i;
        }
        if (i >= lines_.size() || lines_[i].kind == Kind::Header) {
            open.erase(top.header);
            // The referring entry's own definition is appended only after all of its section's
            // entries, so a parent follows its children.
            if (top.hasPending) {
                TFormat done = std::move(top.pending);
                const std::size_t line = top.referringLine;
                // `done` and `line` are taken out of the frame first, because pop_back destroys
                // it.
                stack.pop_back();
                append(std::move(done), line);
            } else {
                stack.pop_back();
            }
            continue;
        }
        top.next = i + 1;
        Entry e = convert(i, true);
        // IDs add to the parent's ID with 16-bit wraparound: parent 0x1000 and entry 0x0005 give
        // 0x1005, and 0xFFFF plus 2 gives 0x0001.
        e.format.DataId = static_cast<std::uint16_t>(top.baseId + e.id);
        // Descriptions chain: parent "A" and entry "B" give "A / B", and an entry "C" nested under
        // B gives "A / B / C".
        e.format.Description = top.baseText + " / " + e.format.Description;
        const std::size_t sub = e.section.empty() ? std::string_view::npos : findSection(e.section);
        if (sub == std::string_view::npos) {
            append(std::move(e.format), i);
            continue;
        }
        // A reference to any section still open, not only the current one, is a cycle: A naming B
        // naming A fails at the second A.
        if (open.count(sub) != 0) {
            sectionError("サブセクションの参照が循環しています：",
                         "A sub-section leads back to itself:", e.section, i);
        }
        // stack.size() counts the sections currently open, so at most kMaxNesting are open at
        // once.
        if (stack.size() >= TQELFormatData::kMaxNesting) {
            sectionError("サブセクションの入れ子が深すぎます：",
                         "Sub-sections nested too deeply:", e.section, i);
        }
        const std::uint16_t baseId = e.format.DataId;
        std::string baseText = e.format.Description;
        // `top` is not used after this push, since the push may reallocate the vector; the loop
        // takes the new back frame.
        stack.push_back({sub, sub + 1, baseId, std::move(baseText), i, std::move(e.format), true});
        open.insert(sub);
    }
}

void Loader::run(std::string_view bytes, std::string& modelName, TFormatArray& out) {
    out_ = &out;
    const std::vector<std::string_view> raw = splitLines(bytes);
    // The size test rejects a first line with nothing after its first 7 bytes.
    if (raw.empty() || raw[0].find("config:") == std::string_view::npos || raw[0].size() <= 7) {
        fail("機種名が見つかりません");
    }
    modelName = std::string(raw[0].substr(7));

    lines_.resize(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        Line& line = lines_[i];
        line.raw = raw[i];
        if (looksLikeHeader(line.raw)) {
            // Sections are looked up by the untrimmed line; the first one wins.
            const std::string_view name = line.raw.substr(1, findCloseBracket(line.raw) - 1);
            sections_.emplace(name, i);
        }
        // The first line is the model line: it stays Kind::Skip even when it registered a section
        // above.
        if (i == 0) {
            continue;
        }
        const std::string_view t = trim(line.raw);
        // Blank lines and lines starting with '#' or '/' are comments and stay Kind::Skip.
        if (t.empty() || t.front() == '#' || t.front() == '/') {
            continue;
        }
        line.fields = splitFields(t);
        // A header is recognised by its first field alone, so a header line may carry further text
        // after ']' or after a comma.
        line.kind =
            (!line.fields.empty() && looksLikeHeader(line.fields[0])) ? Kind::Header : Kind::Entry;
    }

    // Only entries before the first header are top-level. Everything after it belongs to sections
    // and is read only through expand.
    for (std::size_t i = 1; i < lines_.size() && lines_[i].kind != Kind::Header; ++i) {
        if (lines_[i].kind != Kind::Entry) {
            continue;
        }
        Entry e = convert(i, false);
        const std::size_t sub = e.section.empty() ? std::string_view::npos : findSection(e.section);
        if (sub != std::string_view::npos) {
            // The section's entries are appended first, then this entry's own definition after
            // them.
            expand(sub, e.format, i);
        }
        append(std::move(e.format), i);
    }
}

} // namespace

// Accepts decimal from -2147483648 to 2147483647, or "0x" hexadecimal up to 0xFFFFFFFF, each with
// an optional leading '-'. A '+' sign or a blank makes the text invalid.
bool ParseDefinitionInt(std::string_view text, std::int32_t& value) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    std::uint64_t v = 0;
    // The size test requires a digit after the prefix; a bare "0x" falls to the decimal loop and
    // fails at 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        for (const char c : text) {
            const int d = HexDigitValue(c);
            if (d < 0) {
                return false;
            }
            v = v * 16 + static_cast<std::uint64_t>(d);
            if (v > 0xFFFFFFFFu) {
                return false;
            }
        }
        // A hexadecimal value is a 32-bit pattern.
        auto bits = static_cast<std::uint32_t>(v);
        if (negative) {
            // Negation works on the 32-bit pattern: "-0x1" gives -1, "0xFFFFFFFF" also gives -1,
            // and "0x80000000" gives INT32_MIN.
            bits = 0u - bits;
        }
        value = static_cast<std::int32_t>(bits);
        return true;
    }
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        // 0x80000000 is allowed here only for the negative case: "-2147483648" passes, and
        // "2147483648" fails below.
        if (v > 0x80000000u) {
            return false;
        }
    }
    if (!negative && v > 0x7FFFFFFFu) {
        return false;
    }
    // Negated in 64 bits, so 2147483648 becomes INT32_MIN without overflow.
    value = negative ? static_cast<std::int32_t>(0 - static_cast<std::int64_t>(v))
                     : static_cast<std::int32_t>(v);
    return true;
}

DefinitionsResult LoadDefinitions(const std::filesystem::path& path, std::string_view language) {
    std::vector<std::uint8_t> bytes;
    const std::string shown = text::displayPath(path);
    std::string reason;
    // The read is capped at kMaxFileBytes. The reason is added to the message only when it reports
    // a file that is too large; otherwise only the path is shown.
    if (!readWholeFileUpTo(path, TQELFormatData::kMaxFileBytes, bytes, &reason)) {
        DefinitionsResult result;
        result.Message = "ファイルを開けませんでした：\n" + shown;
        if (reason.find(kFileTooLargeText) != std::string::npos) {
            result.Message += "\n" + reason;
        }
        return result;
    }
    return DefinitionsFromBytes(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), shown,
        language);
}

DefinitionsResult DefinitionsFromBytes(std::string_view bytes, const std::string& shownPath,
                                       std::string_view language) {
    DefinitionsResult result;
    // The data is built completely before it is handed over. On failure it is dropped, and the
    // result holds a message but no Definitions.
    std::unique_ptr<TQELFormatData> data(new TQELFormatData());
    try {
        Loader(shownPath, result.Message, language).run(bytes, data->ModelName, data->definitions_);
    } catch (const Failure&) {
        return result;
    }
    // The ID index is built only after a successful load, so every Definitions returned can be
    // searched.
    data->indexDefinitions();
    result.Definitions = std::move(data);
    return result;
}

// Definitions stays bound to this object's own list.
TQELFormatData::TQELFormatData(const TQELFormatData& other)
    : definitions_(other.definitions_), firstById_(other.firstById_), ModelName(other.ModelName) {}

TQELFormatData::TQELFormatData(TQELFormatData&& other) noexcept
    : definitions_(std::move(other.definitions_)), firstById_(std::move(other.firstById_)),
      ModelName(std::move(other.ModelName)) {
    // The moved-from object is emptied, so its FindDefinition sees an empty index and reports no
    // definition.
    other.definitions_.clear();
    other.firstById_.clear();
}

TQELFormatData& TQELFormatData::operator=(const TQELFormatData& other) {
    if (this != &other) {
        definitions_ = other.definitions_;
        firstById_ = other.firstById_;
        ModelName = other.ModelName;
    }
    return *this;
}

TQELFormatData& TQELFormatData::operator=(TQELFormatData&& other) noexcept {
    if (this != &other) {
        definitions_ = std::move(other.definitions_);
        firstById_ = std::move(other.firstById_);
        ModelName = std::move(other.ModelName);
        other.definitions_.clear();
        other.firstById_.clear();
    }
    return *this;
}

void TQELFormatData::indexDefinitions() {
    // There is one slot for every possible 16-bit ID, so a lookup is a single index.
    firstById_.assign(std::size_t{1} << 16, kNotDefined);
    // Backwards, so that the first definition of an ID is the one kept.
    for (std::size_t i = definitions_.size(); i-- > 0;) {
        // A duplicate ID keeps its lowest position: with ID 5 at positions 2 and 7, the loop
        // writes 7 and then 2.
        firstById_[definitions_[i].DataId] = static_cast<std::uint32_t>(i);
    }
}

TFormatArray::const_iterator TQELFormatData::FindDefinition(std::uint16_t dataId) const {
    // Empty only in an object whose contents were moved away.
    const std::uint32_t at = firstById_.empty() ? kNotDefined : firstById_[dataId];
    if (at == kNotDefined) {
        return definitions_.end();
    }
    return definitions_.begin() + static_cast<std::ptrdiff_t>(at);
}

const TFormat* DefinitionOf(const TQELFormatData* formats, std::uint16_t dataId) {
    if (formats == nullptr) {
        return nullptr;
    }
    const auto it = formats->FindDefinition(dataId);
    // A null set or an ID without a definition gives null, which MakeRowTexts shows as no
    // description and no range.
    return it == formats->Definitions.end() ? nullptr : &*it;
}

} // namespace qel
