// qeltool set: data records of a parameter image changed (or added) and the
// image written to OUT; nothing is written unless every edit succeeds.

#include "ParamTool.h"

#include "core/common/Language.h"
#include "core/params/RecordValue.h"
#include "core/text/Cp932.h"

#include <algorithm>

namespace qeltool {
namespace {

// The image with records changed (or added) as the list shows them, ready to
// be built: one failed edit ends the command before anything is written.
void applyEdit(qel::TQELParamData& data, const qel::TQELFormatData& formats,
               const std::string& edit, bool force, std::string_view language) {
    // This splits at the first '=', so VALUE may itself contain '=': "1A=a=b" gives ID "1A" and
    // value "a=b".
    const std::size_t eq = edit.find('=');
    if (eq == std::string::npos) {
        fail("\"" + edit + "\": expected ID=VALUE");
    }
    const std::string idText = edit.substr(0, eq);
    const std::string value = edit.substr(eq + 1);
    std::uint16_t id = 0;
    if (!qel::ParseDataId(idText, id)) {
        fail("\"" + idText + "\": not a data ID (hexadecimal, as 001A, 1A or 0x1A)");
    }
    // The ID as two bytes, high byte first, so 1A, 001A and 0x1A are named alike in every message.
    const std::string shownId = qel::BytesToHex(std::vector<std::uint8_t>{
        static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id & 0xFF)});
    if (!qel::TQELParamData::CanStoreId(id)) {
        fail(qel::pickText(language,
                           "ID " + shownId +
                               ": FF00 以上のデータIDはイメージに入れられません（先頭のバイトが"
                               "埋め草として読まれます）。",
                           "ID " + shownId +
                               ": data IDs FF00 and above cannot be stored (their first byte "
                               "reads as fill)."));
    }
    // def is null when no definition covers the ID; it is passed on to IsOutOfRange as it is.
    const qel::TFormat* def = qel::DefinitionOf(&formats, id);
    auto record = std::find_if(data.Records.begin(), data.Records.end(),
                               [id](const qel::TParamRecord& r) { return r.DataId == id; });
    // An existing record keeps its own size, so an edit never resizes it. Only a new record takes
    // the definition's size, which must lie between 0 and kMaxRecordSize. An ID found in neither
    // the image nor the definitions fails.
    std::size_t size = 0;
    if (record != data.Records.end()) {
        size = record->Size();
    } else if (def != nullptr && def->Size >= 0 &&
               static_cast<std::size_t>(def->Size) <= qel::TQELParamData::kMaxRecordSize) {
        size = static_cast<std::size_t>(def->Size);
    } else {
        fail("ID " + shownId + ": no such record in the image, and no definition gives its size");
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    // Only a leading 0x or 0X selects raw bytes, such as 0x0102 for a two-byte record. Anything
    // else, 12 or 0102 included, is read as a value text.
    const bool isHex = value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
    bool ok = false;
    if (isHex) {
        ok = qel::ParseHexBytes(value, size, bytes, error, language);
    } else {
        // Text values are data texts (cp932); the command line is UTF-8.
        std::string cp932;
        if (!qel::text::utf8ToCp932(value, cp932)) {
            fail("ID " + shownId + ": \"" + value + "\" cannot be written in cp932");
        }
        ok = qel::ParseValueText(id, cp932, size, bytes, error, language);
    }
    if (!ok) {
        fail("ID " + shownId + ": " + error);
    }
    // --force skips only this range check; parse and conversion errors still end the command.
    const qel::TParamRecord changed{id, bytes};
    if (!force && qel::IsOutOfRange(changed, def)) {
        fail(qel::pickText(language,
                           "ID " + shownId + ": 値 " + value + "（" + qel::BytesToHex(bytes) +
                               "）は範囲 " + qel::RangeText(*def, size) +
                               " の外です（--force で書き込めます）。",
                           "ID " + shownId + ": the value " + value + " (" +
                               qel::BytesToHex(bytes) + ") is outside the range " +
                               qel::RangeText(*def, size) + " (--force writes it anyway)."));
    }
    // An existing record changes in place and keeps its position; a new one goes to the end of
    // Records.
    if (record != data.Records.end()) {
        record->Data = std::move(bytes);
    } else {
        data.Records.push_back(changed);
    }
}

// IMAGE with the edits made, written to OUT only when every edit succeeds.
int runSet(const std::string& config, const std::string& name, const std::string& cfg,
           const std::string& image, const std::vector<std::string>& edits, const std::string& out,
           bool force) {
    // Not const, because rowFormats may take over the definitions loaded while choosing the type.
    TypeChoice type = chooseType(config, name, image);
    auto data = loadImage(*type.settings, image);
    const qel::TQELFormatData formats = rowFormats(type, cfg, config);
    // Edits run in command-line order on the same data, so a later edit of the same ID wins, and
    // an ID added by one edit is found as existing by the next.
    for (const std::string& edit : edits) {
        applyEdit(*data, formats, edit, force, type.settings->Language);
    }
    // Reached only when every edit passed, since each failure throws before anything is written.
    writeImage(*data, out);
    return 0;
}

} // namespace

void registerSetCommand(CLI::App& app, int& exitCode) {
    // Static so that CLI11 can fill them during app.parse, after registration has returned.
    static ImageOptions image;
    static std::string cfg;
    static std::string input;
    static std::vector<std::string> edits;
    static std::string output;
    static bool force = false;
    CLI::App* set = app.add_subcommand(
        "set", "Change (or add) data records of a parameter image and write it to OUT");
    addImageOptions(set, image);
    allowAutoType(set);
    set->add_option("--cfg", cfg, "definition file (default: TYPE.cfg beside the ini)");
    set->add_option("IMAGE", input, "parameter image")->required();
    set->add_option("EDITS", edits,
                    "ID=VALUE: ID hexadecimal (001A, 1A, 0x1A); VALUE 0x and the record's bytes "
                    "in hexadecimal, or a value as the CSV listing reads it")
        ->required();
    set->add_option("-o,--output", output, "image to write (- for standard output)")->required();
    set->add_flag("--force", force, "write values outside the definition's range");
    set->callback([&exitCode] {
        exitCode = guarded(
            [] { return runSet(image.config, image.type, cfg, input, edits, output, force); });
    });
}

} // namespace qeltool
