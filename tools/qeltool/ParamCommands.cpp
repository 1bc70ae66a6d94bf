// qeltool's parameter-file commands: defs, decode, list, rebuild, csv, diff,
// set and import-csv.
// Every failure prints its message on stderr and exits with 1; output files
// are replaced whole or not at all.

#include "Commands.h"
#include "ParamCli.h"

#include "core/common/FileIo.h"
#include "core/common/Language.h"
#include "core/params/ListRows.h"
#include "core/params/FileNaming.h"
#include "core/params/CsvListing.h"
#include "core/params/ParamRows.h"
#include "core/params/QelFormatData.h"
#include "core/params/QelParamData.h"
#include "core/params/RecordValue.h"
#include "core/settings/QelIniFile.h"
#include "core/text/Cp932.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace qeltool {
namespace {

using Json = nlohmann::ordered_json;

// Settings, definitions and images hold cp932 bytes; every such text is converted here before it
// goes into JSON or an error message, since the JSON output is meant as UTF-8.
std::string utf8(std::string_view cp932) {
    return qel::text::displayFromCp932(cp932);
}

std::string hexText(const std::vector<std::uint8_t>& bytes) {
    return qel::BytesToHex(bytes);
}

// Thrown after the reason has been printed; the command exits with 1.
struct Failed {};

// The reason is printed here, so guarded() catches Failed silently and returns 1 without printing
// it a second time.
[[noreturn]] void fail(const std::string& text) {
    std::cerr << text << '\n';
    throw Failed{};
}

// Each command prints one JSON document on stdout, indented by two spaces.
void printJson(const Json& j) {
    std::cout << j.dump(2) << '\n';
}

// A path given on the command line.
std::filesystem::path argPath(const std::string& arg) {
    return qel::text::pathFromArgument(arg);
}

// An image that did not read or build: its message, then the command ends.
[[noreturn]] void imageFailed(const qel::ImageResult& result) {
    fail(std::string(qel::kImageErrorCaption) + ": " + result.Message);
}

// The settings of CONFIG, with what their reading found told on stderr.
std::unique_ptr<qel::TQELIniFile> readSettings(const std::string& config) {
    // CONFIG is read once here only so that a missing or unreadable file ends the command with its
    // reason; the bytes are discarded and TQELIniFile reads the path itself.
    std::vector<std::uint8_t> probe;
    std::string reason;
    if (!qel::readWholeFile(argPath(config), probe, &reason)) {
        fail(reason);
    }
    auto settings = std::make_unique<qel::TQELIniFile>(argPath(config));
    // Warnings from reading the settings are printed but never stop the command.
    for (const qel::SettingsWarning& w : settings->Warnings) {
        std::cerr << w.Caption << ": " << w.Text << '\n';
    }
    return settings;
}

// The settings of CONFIG with the machine type NAME made current.
std::unique_ptr<qel::TQELIniFile> loadSettings(const std::string& config, const std::string& name) {
    auto settings = readSettings(config);
    // Section names are cp932 bytes; the command line is UTF-8.
    auto it = settings->TypeTable.find(name);
    // The name is looked up as given first, then as cp932; a name that cannot be converted to
    // cp932 leaves the lookup failed.
    if (it == settings->TypeTable.end()) {
        std::string cp932;
        if (qel::text::utf8ToCp932(name, cp932)) {
            it = settings->TypeTable.find(cp932);
        }
    }
    if (it == settings->TypeTable.end()) {
        fail("unknown machine type \"" + name + "\" in " + config);
    }
    // Both the section name and its data are set, so the image is parsed with this type's values
    // and NAME.cfg is found from CurrentType.
    settings->CurrentType = it->first;
    settings->CurrentTypeData = it->second;
    return settings;
}

// Reads and parses one image; the image's own messages go to stderr.
std::unique_ptr<qel::TQELParamData> loadImage(const qel::TQELIniFile& settings,
                                              const std::string& path) {
    auto data = std::make_unique<qel::TQELParamData>(settings.Language);
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!qel::readWholeFile(argPath(path), bytes, &reason)) {
        fail(reason);
    }
    // Files past INT32_MAX bytes are refused before ParseImage sees them.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        fail("file too large: " + path);
    }
    if (const qel::ImageResult parsed = data->ParseImage(bytes, settings.CurrentTypeData);
        !parsed.Ok()) {
        imageFailed(parsed);
    }
    // FirmVersion is emptied after every parse; the csv command passes it to MakeCsvListing, so
    // its listing's version field comes from this empty value.
    data->FirmVersion.clear();
    return data;
}

// The definitions of --cfg, or of the machine type's file beside CONFIG.
qel::TQELFormatData loadFormats(const std::string& cfg, const std::string& config,
                                const std::filesystem::path& name, qel::Dialogs& dialogs,
                                const std::string& language) {
    std::filesystem::path path = argPath(cfg);
    // An empty --cfg means NAME.cfg in CONFIG's folder; += appends rather than replacing an
    // extension, so a type named A.B gives A.B.cfg.
    if (cfg.empty()) {
        path = argPath(config).parent_path() / name;
        path += ".cfg";
    }
    try {
        return qel::TQELFormatData(path, dialogs, language);
    } catch (const qel::FileReadError&) {
        throw Failed{};
    }
}

// A machine type's definition file beside CONFIG: NAME.cfg.
std::filesystem::path typeFile(const std::filesystem::path& folder, const std::string& cp932Name) {
    // The section name is cp932; the lossy conversion gives a path even for bytes that do not
    // convert, and ".cfg" is appended the same way as in loadFormats.
    std::filesystem::path path = folder / qel::text::pathFromCp932Lossy(cp932Name);
    path += ".cfg";
    return path;
}

// The machine type a command reads its image with, and its definitions when
// choosing it loaded them.
struct TypeChoice {
    // Settings whose CurrentType and CurrentTypeData are the chosen type.
    std::unique_ptr<qel::TQELIniFile> settings;
    // Definitions loaded while detecting the type; null for an explicit --type and when no name in
    // the file name matched.
    std::unique_ptr<qel::TQELFormatData> formats;
    // Used by rowFormats to find NAME.cfg when no --cfg is given and nothing was loaded during
    // detection.
    std::filesystem::path name; // NAME of NAME.cfg beside CONFIG
};

constexpr std::string_view kAutoType = "auto";

// `--type auto`: the machine type recognised in the image's file name as the
// editor's Open does it. The types of CONFIG in the type box's order, from
// the last to the first: each whose name occurs in the file name is applied
// when NAME.cfg beside CONFIG loads; one whose file is missing ends the
// command, one whose file does not load is passed over. The one applied last
// stays; with none, the default type (FileName). The type is chosen before
// the image is read, since reading it checks the type's header values.
TypeChoice chooseType(const std::string& config, const std::string& type, const std::string& image,
                      qel::Dialogs& dialogs) {
    // An explicit type goes through loadSettings, which fails on an unknown name; no definitions
    // are loaded here.
    if (type != kAutoType) {
        auto settings = loadSettings(config, type);
        std::filesystem::path name = qel::text::pathFromCp932Lossy(settings->CurrentType);
        return {std::move(settings), nullptr, std::move(name)};
    }
    TypeChoice choice;
    choice.settings = readSettings(config);
    qel::TQELIniFile& settings = *choice.settings;
    const std::filesystem::path folder = argPath(config).parent_path();
    const std::filesystem::path fileName = argPath(image).filename();
    // The callback runs once for each type whose name occurs in the file name; its outcome tells
    // DetectMachineType whether to stop, pass over or keep the switch.
    const bool detected = qel::DetectMachineType(
        fileName, qel::ComboOrder(settings.TypeNames), [&](const std::string& name) {
            const std::filesystem::path path = typeFile(folder, name);
            std::error_code ec;
            // A missing NAME.cfg shows the editor's error box text and then the path on stderr;
            // NoDefinitionFile ends the detection.
            if (!std::filesystem::exists(path, ec)) {
                dialogs.message("指定された機種の機種データファイルが開けません。",
                                "機種データファイル読み込みエラー", qel::Buttons::Ok,
                                qel::Icon::Error);
                std::cerr << qel::text::displayPath(path) << '\n';
                return qel::SwitchOutcome::NoDefinitionFile;
            }
            std::unique_ptr<qel::TQELFormatData> loaded;
            try {
                // A file that exists but does not load is passed over; choice keeps whatever an
                // earlier match applied.
                loaded = std::make_unique<qel::TQELFormatData>(path, dialogs, settings.Language);
            } catch (const qel::FileReadError&) {
                return qel::SwitchOutcome::LoadFailed;
            }
            settings.CurrentType = name;
            const auto entry = settings.TypeTable.find(name);
            // A type name present in TypeNames but absent from TypeTable gets empty model data.
            settings.CurrentTypeData =
                entry != settings.TypeTable.end() ? entry->second : qel::TModelData{};
            // A later match replaces earlier definitions, so the last one applied is the one kept.
            choice.formats = std::move(loaded);
            return qel::SwitchOutcome::Switched;
        });
    // DetectMachineType returning false has already had its reason shown, so the command just ends
    // with 1.
    if (!detected) {
        throw Failed{};
    }
    if (choice.formats == nullptr) {
        // Nothing matched: the default machine type, which the settings made
        // current when they were read.
        if (settings.CurrentType.empty()) {
            // The default type comes from reading the settings; an empty one means CONFIG has no
            // FileName entry to fall back on.
            fail("no default machine type (FileName) in " + config);
        }
        if (settings.TypeTable.count(settings.CurrentType) == 0) {
            fail("unknown machine type \"" + utf8(settings.CurrentType) + "\" in " + config);
        }
    }
    // Set for every path through auto detection, whether a match was applied or the default kept.
    choice.name = qel::text::pathFromCp932Lossy(settings.CurrentType);
    return choice;
}

// The definitions the rows are described with: --cfg, else those loaded
// while choosing the type, else NAME.cfg beside CONFIG.
qel::TQELFormatData rowFormats(TypeChoice& choice, const std::string& cfg,
                               const std::string& config, qel::Dialogs& dialogs) {
    // Moves the definitions out of choice, so each command calls this only once.
    if (cfg.empty() && choice.formats != nullptr) {
        return std::move(*choice.formats);
    }
    // With --cfg given, definitions loaded during detection are ignored and the named file is read
    // instead.
    return loadFormats(cfg, config, choice.name, dialogs, choice.settings->Language);
}

// --sort and --descending as the list's sort state and column.
struct RowOrder {
    // The defaults keep the image's own record order.
    std::int32_t sortState = qel::kSortImageOrder;
    std::int32_t column = qel::kColumnDataId;
};

// For example, "--sort size --descending" gives {kSortDescending, kColumnSize}; "--sort image" is
// not in the map and gives the defaults, image order.
RowOrder rowOrder(const std::string& sort, bool descending) {
    static const std::map<std::string, std::int32_t> columns = {
        {"id", qel::kColumnDataId},
        {"explanation", qel::kColumnExplanation},
        {"size", qel::kColumnSize}};
    const auto it = columns.find(sort);
    if (it == columns.end()) {
        if (descending) {
            // This is thrown from the subcommand's callback before guarded() runs, so it reaches
            // the caller of the CLI11 parse rather than giving exit code 1 here.
            throw CLI::ValidationError("--descending", "needs --sort id, explanation or size");
        }
        return {};
    }
    return {descending ? qel::kSortDescending : qel::kSortAscending, it->second};
}

// The rows as the list shows them, in the order given.
std::vector<qel::ListRow> sortedRows(const qel::TParams& records,
                                       const qel::TQELFormatData& formats, RowOrder order) {
    // Rows are made from the definitions first, then sorted by the given state and column.
    std::vector<qel::ListRow> rows = qel::MakeListRows(records, &formats);
    qel::SortRows(rows, order.sortState, order.column);
    return rows;
}

void writeOutput(const std::string& path, std::string_view bytes) {
    std::string reason;
    if (!writeOutputFile(path, bytes, &reason)) {
        fail(reason);
    }
}

// Runs a command body: its result, or 1 after a failure.
template <typename Body> int guarded(Body body) {
    // Failed has been printed already; any other std::exception prints its what() text. Both give
    // exit code 1.
    try {
        return body();
    } catch (const Failed&) {
        return 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}

// Reads only a definition file: no Config.ini and no language are given to the definitions.
int runDefs(const std::string& cfg) {
    CliDialogs dialogs;
    qel::TQELFormatData formats = [&] {
        try {
            return qel::TQELFormatData(argPath(cfg), dialogs);
        } catch (const qel::FileReadError&) {
            throw Failed{};
        }
    }();
    Json defs = Json::array();
    // One JSON object per definition, in the file's order.
    for (const qel::TFormat& f : formats.Definitions) {
        defs.push_back({{"id", f.DataId},
                        {"size", f.Size},
                        {"description", utf8(f.Description)},
                        {"hasRange", f.HasRange},
                        {"min", f.Minimum},
                        {"max", f.Maximum}});
    }
    printJson({{"model", utf8(formats.ModelName)}, {"definitions", std::move(defs)}});
    return 0;
}

int runDecode(const std::string& config, const std::string& name, const std::string& image) {
    CliDialogs dialogs;
    const TypeChoice type = chooseType(config, name, image, dialogs);
    auto data = loadImage(*type.settings, image);
    Json counters = Json::array();
    // The counters come out as an array of rows, each an array of {code, a, b} groups.
    for (const qel::TOptCount& row : data->OptionCounters) {
        Json groups = Json::array();
        for (const qel::OptionCounter& c : row.Counter) {
            groups.push_back({{"code", c.Code}, {"a", c.ValueA}, {"b", c.ValueB}});
        }
        counters.push_back(std::move(groups));
    }
    Json records = Json::array();
    for (const qel::TParamRecord& r : data->Records) {
        // Record data is shown as hex text in the image's order.
        records.push_back({{"id", r.DataId}, {"data", hexText(r.Data)}});
    }
    printJson({{"machineType", utf8(type.settings->CurrentType)},
               {"OSLanguageMagic", utf8(data->OSLanguageMagic)},
               {"HeaderWord", data->HeaderWord},
               {"InitialMark", utf8(data->InitialMark)},
               {"SystemName", utf8(data->SystemName)},
               {"HeaderByte1", data->HeaderByte1},
               {"HeaderByte2", data->HeaderByte2},
               {"OptionCounterCount", data->OptionCounterCount},
               {"counters", std::move(counters)},
               {"records", std::move(records)},
               {"ImageSize", data->ImageSize}});
    return 0;
}

// Parses IMAGE and builds it again from the parsed records; a build failure ends the command
// before OUT is touched.
int runRebuild(const std::string& config, const std::string& name, const std::string& image,
               const std::string& out) {
    CliDialogs dialogs;
    const TypeChoice type = chooseType(config, name, image, dialogs);
    auto data = loadImage(*type.settings, image);
    if (const qel::ImageResult built = data->BuildImage(); !built.Ok()) {
        imageFailed(built);
    }
    writeOutput(out, std::string_view(reinterpret_cast<const char*>(data->Image.data()),
                                      data->Image.size()));
    return 0;
}

// The listing of the rows in the order given, as the editor's CSV Save As
// writes it.
int runCsv(const std::string& config, const std::string& name, const std::string& cfg,
           const std::string& image, const std::string& out, RowOrder order) {
    CliDialogs dialogs;
    TypeChoice type = chooseType(config, name, image, dialogs);
    auto data = loadImage(*type.settings, image);
    // The definitions are loaded after the image, since chooseType decides the type before the
    // image is read.
    const qel::TQELFormatData formats = rowFormats(type, cfg, config, dialogs);
    std::vector<qel::ParamRowTexts> rows;
    for (qel::ListRow& row : sortedRows(data->Records, formats, order)) {
        rows.push_back(std::move(row.Texts));
    }
    writeOutput(out, qel::MakeCsvListing(data->FirmVersion, type.settings->CurrentType, rows));
    return 0;
}

// The rows exactly as the editor's list shows them.
int runList(const std::string& config, const std::string& name, const std::string& cfg,
            const std::string& image, RowOrder order) {
    CliDialogs dialogs;
    TypeChoice type = chooseType(config, name, image, dialogs);
    auto data = loadImage(*type.settings, image);
    const qel::TQELFormatData formats = rowFormats(type, cfg, config, dialogs);
    Json rows = Json::array();
    for (const qel::ListRow& row : sortedRows(data->Records, formats, order)) {
        // Any colour besides InRange and OutOfRange is shown as "none".
        const char* colour = "none";
        if (row.Colour == qel::RowColour::InRange) {
            colour = "in-range";
        } else if (row.Colour == qel::RowColour::OutOfRange) {
            colour = "out-of-range";
        }
        rows.push_back({{"tag", row.Tag},
                        {"id", row.Texts.DataId},
                        {"explanation", utf8(row.Texts.Description)},
                        {"size", row.SizeValue},
                        {"data", row.Texts.Data},
                        {"min", row.Texts.Minimum},
                        {"max", row.Texts.Maximum},
                        {"colour", colour}});
    }
    // usedBytes is counted from the records, beside the image's own ImageSize.
    printJson({{"machineType", utf8(type.settings->CurrentType)},
               {"usedBytes", qel::UsedImageBytes(data->Records)},
               {"imageSize", data->ImageSize},
               {"rows", std::move(rows)}});
    return 0;
}

// One side of a changed, added or removed record.
void describeSide(Json& entry, const char* key, const char* rangeKey,
                  const qel::TParamRecord* record, const qel::TFormat* def) {
    // The missing side of an added or removed record becomes JSON null.
    if (record == nullptr) {
        entry[key] = nullptr;
        return;
    }
    entry[key] = hexText(record->Data);
    // The range key is written only when the definition has a range; Inside gives true, Outside
    // false, and NoRange or Unknown null. Without a definition or a range the key is absent.
    if (def != nullptr && def->HasRange) {
        switch (qel::CheckRange(*record, def)) {
        case qel::RangeState::Inside:
            entry[rangeKey] = true;
            break;
        case qel::RangeState::Outside:
            entry[rangeKey] = false;
            break;
        case qel::RangeState::NoRange:
        case qel::RangeState::Unknown:
            entry[rangeKey] = nullptr;
            break;
        }
    }
}

// diff takes only an explicit --type; both images are parsed with the same settings and described
// with one set of definitions.
int runDiff(const std::string& config, const std::string& name, const std::string& cfg,
            const std::string& pathA, const std::string& pathB) {
    CliDialogs dialogs;
    auto settings = loadSettings(config, name);
    auto a = loadImage(*settings, pathA);
    auto b = loadImage(*settings, pathB);
    const qel::TQELFormatData formats =
        loadFormats(cfg, config, qel::text::pathFromCp932Lossy(settings->CurrentType), dialogs,
                    settings->Language);

    // Records pair up by ID and by their rank among the records of that ID.
    using Key = std::pair<std::uint16_t, std::size_t>;
    // Each record gets its ID and its rank among earlier records of that ID: IDs 10, 20, 10 give
    // keys (10,0), (20,0), (10,1).
    auto keyed = [](const qel::TParams& records) {
        std::map<std::uint16_t, std::size_t> seen;
        std::vector<Key> keys;
        keys.reserve(records.size());
        for (const qel::TParamRecord& r : records) {
            keys.emplace_back(r.DataId, seen[r.DataId]++);
        }
        return keys;
    };
    const std::vector<Key> keysA = keyed(a->Records);
    const std::vector<Key> keysB = keyed(b->Records);
    // Keys are unique by construction, so each B record has exactly one entry.
    std::map<Key, std::size_t> indexB;
    for (std::size_t i = 0; i < keysB.size(); ++i) {
        indexB.emplace(keysB[i], i);
    }

    Json differences = Json::array();
    auto add = [&](const char* change, const qel::TParamRecord* oldRecord,
                   const qel::TParamRecord* newRecord) {
        // At least one side is given by every caller, so the ID comes from whichever side exists.
        const std::uint16_t id = oldRecord != nullptr ? oldRecord->DataId : newRecord->DataId;
        const qel::TFormat* def = qel::DefinitionOf(&formats, id);
        Json entry = {{"change", change},
                      {"id", id},
                      {"description", def != nullptr ? utf8(def->Description) : std::string()}};
        describeSide(entry, "old", "oldInRange", oldRecord, def);
        describeSide(entry, "new", "newInRange", newRecord, def);
        differences.push_back(std::move(entry));
    };
    // Marks the B records paired with some A record; the rest are reported as added.
    std::vector<bool> matchedB(keysB.size(), false);
    for (std::size_t i = 0; i < keysA.size(); ++i) {
        const auto it = indexB.find(keysA[i]);
        if (it == indexB.end()) {
            add("removed", &a->Records[i], nullptr);
            continue;
        }
        matchedB[it->second] = true;
        // A pair whose bytes are equal gives no entry, even if its position in the image changed.
        if (a->Records[i].Data != b->Records[it->second].Data) {
            add("changed", &a->Records[i], &b->Records[it->second]);
        }
    }
    // Added records are listed after every removed or changed one, in B's order.
    for (std::size_t j = 0; j < keysB.size(); ++j) {
        if (!matchedB[j]) {
            add("added", nullptr, &b->Records[j]);
        }
    }
    const bool equal = differences.empty();
    printJson({{"equal", equal}, {"differences", std::move(differences)}});
    // Exit code 1 signals that the images differ, not a failure.
    return equal ? 0 : 1;
}

// The image with records changed (or added) as the list shows them, ready to
// be built: one failed edit ends the command before anything is written.
void applyEdit(qel::TQELParamData& data, const qel::TQELFormatData& formats,
               const std::string& edit, bool force, std::string_view language) {
    // The split is at the first '=', so a text value may itself contain '='.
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
    // The ID shown in messages is its two bytes, high first, as hex: ID 0x1A comes from bytes 00
    // 1A.
    const std::string shownId = qel::BytesToHex(std::vector<std::uint8_t>{
        static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id & 0xFF)});
    const qel::TFormat* def = qel::DefinitionOf(&formats, id);
    // Only the first record with this ID is edited; later duplicates are left as they are.
    auto record = std::find_if(data.Records.begin(), data.Records.end(),
                               [id](const qel::TParamRecord& r) { return r.DataId == id; });
    // The size comes from the existing record; for a new one, from its definition when that size
    // lies from 0 to kMaxRecordSize.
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
    // A value starting 0x or 0X is the record's raw bytes; anything else is read as the list's
    // value text for this ID.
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
    const qel::TParamRecord changed{id, bytes};
    // --force skips only this range check; the value must still parse at the record's size.
    if (!force && qel::IsOutOfRange(changed, def)) {
        // The message is in the settings' language, Japanese or English.
        fail(qel::pickText(language,
                           "ID " + shownId + ": 値 " + value + "（" + qel::BytesToHex(bytes) +
                               "）は範囲 " + qel::RangeText(*def, size) +
                               " の外です（--force で書き込めます）。",
                           "ID " + shownId + ": the value " + value + " (" +
                               qel::BytesToHex(bytes) + ") is outside the range " +
                               qel::RangeText(*def, size) + " (--force writes it anyway)."));
    }
    // An existing record keeps its place; a new one is appended after all others.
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
    // Edits are applied in the order given, so a later edit of the same ID overwrites an earlier
    // one.
    CliDialogs dialogs;
    TypeChoice type = chooseType(config, name, image, dialogs);
    auto data = loadImage(*type.settings, image);
    const qel::TQELFormatData formats = rowFormats(type, cfg, config, dialogs);
    for (const std::string& edit : edits) {
        applyEdit(*data, formats, edit, force, type.settings->Language);
    }
    // The image is built only after every edit succeeded, so a failing edit leaves OUT untouched.
    if (const qel::ImageResult built = data->BuildImage(); !built.Ok()) {
        imageFailed(built);
    }
    writeOutput(out, std::string_view(reinterpret_cast<const char*>(data->Image.data()),
                                      data->Image.size()));
    return 0;
}

// The fields of one listing line, split at every comma.
std::vector<std::string_view> csvFields(std::string_view line) {
    // No quoting is understood: "a,,b" gives "a", "", "b", and every line gives at least one
    // field.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

// Up to 10 digits, all of them consumed: "+1", " 1" and "1a" fail, and a value past the uint32
// range fails through from_chars before max is checked.
bool decimalField(std::string_view text, std::uint32_t max, std::uint32_t& value) {
    if (text.empty() || text.size() > 10) {
        return false;
    }
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size() && value <= max;
}

// A new image of the type, as New makes it, holding the records of the
// listing's rows in their order: ID from field 1, data from field 3, checked
// against the size in field 2. The fields after the third (the value and an
// explanation, which may hold commas) are not read.
int runImportCsv(const std::string& config, const std::string& name, const std::string& csv,
                 const std::string& out) {
    // import-csv needs an explicit --type; the new image starts from that type's data.
    auto settings = loadSettings(config, name);
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!qel::readWholeFile(argPath(csv), bytes, &reason)) {
        fail(reason);
    }
    const std::string_view listing(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The three header lines' first fields, converted to cp932 once, as a listing written by csv
    // holds them.
    static const std::string heads[] = {qel::text::cp932FromUtf8Lossy("バージョン"),
                                        qel::text::cp932FromUtf8Lossy("機種名"),
                                        qel::text::cp932FromUtf8Lossy("データID")};
    qel::TQELParamData data(settings->Language);
    data.NewImage(settings->CurrentTypeData);
    std::size_t lineNo = 0;
    std::size_t start = 0;
    // Lines end at '\n', with a trailing '\r' removed; a last line without '\n' is still read, and
    // start passing the end stops the loop.
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string_view::npos) {
            end = listing.size();
        }
        std::string_view line = listing.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        const std::vector<std::string_view> fields = csvFields(line);
        // A header is skipped only when its first field matches the head for its own line number;
        // blank lines count too, so a blank first line moves the heads out of position.
        if (lineNo <= 3 && fields[0] == heads[lineNo - 1]) {
            continue; // the header lines
        }
        const std::string where = csv + ":" + std::to_string(lineNo) + ": ";
        std::uint32_t id = 0;
        std::uint32_t size = 0;
        // Rows with fewer than three fields end the import with the file name and line number in
        // front of the message.
        if (fields.size() < 3) {
            fail(where + "expected ID,size,0xDATA");
        }
        // IDs here are decimal, unlike set's hexadecimal ones: 26 here is 1A there.
        if (!decimalField(fields[0], 0xFFFF, id)) {
            fail(where + "\"" + utf8(fields[0]) + "\" is not a data ID (decimal 0 to 65535)");
        }
        if (!decimalField(fields[1], qel::TQELParamData::kMaxRecordSize, size)) {
            fail(where + "\"" + utf8(fields[1]) + "\" is not a record size (0 to " +
                 std::to_string(qel::TQELParamData::kMaxRecordSize) + ")");
        }
        std::string_view hex = fields[2];
        // The data must carry the 0x prefix; ParseHexBytes then checks it against the size from
        // field 2.
        if (hex.size() < 2 || hex[0] != '0' || (hex[1] != 'x' && hex[1] != 'X')) {
            fail(where + "the data \"" + utf8(hex) + "\" does not start with 0x");
        }
        std::vector<std::uint8_t> recordData;
        std::string error;
        if (!qel::ParseHexBytes(hex, size, recordData, error, settings->Language)) {
            fail(where + "ID " + std::to_string(id) + ": " + error);
        }
        // Records are appended in the listing's order; a repeated ID adds a second record.
        data.Records.push_back({static_cast<std::uint16_t>(id), std::move(recordData)});
    }
    // A build failure ends the command before OUT is written.
    if (const qel::ImageResult built = data.BuildImage(); !built.Ok()) {
        imageFailed(built);
    }
    writeOutput(out, std::string_view(reinterpret_cast<const char*>(data.Image.data()),
                                      data.Image.size()));
    return 0;
}

struct ImageOptions {
    std::string config;
    std::string type;
};

void addImageOptions(CLI::App* sub, ImageOptions& o) {
    // Both options are required for every image command; --type auto is described only where
    // allowAutoType is called.
    sub->add_option("--ini", o.config, "Config.ini holding the machine types")->required();
    sub->add_option("--type", o.type, "machine type (a section of Config.ini)")->required();
}

// --type auto: for the commands that read one image.
void allowAutoType(CLI::App* sub) {
    // Changes only the help text; auto detection happens in chooseType whatever the description
    // says.
    sub->get_option("--type")->description(
        "machine type (a section of Config.ini), or auto: recognised in IMAGE's file name as "
        "the editor's Open does");
}

// The sort choice is checked by CLI11; --descending without a real sort column is refused later by
// rowOrder.
void addSortOptions(CLI::App* sub, std::string& sort, bool& descending) {
    sub->add_option("--sort", sort, "row order: image (default), id, explanation or size")
        ->check(CLI::IsMember({"image", "id", "explanation", "size"}));
    sub->add_flag("--descending", descending, "sort id, explanation or size descending");
}

} // namespace

// Registers each parameter subcommand with CLI11; each callback runs its command inside guarded()
// and stores the result in exitCode, which must outlive the parse.
void registerParamCommands(CLI::App& app, int& exitCode) {
    // The options live as long as the application object's parse.
    struct Options {
        std::string cfg;
        ImageOptions image;
        std::string input;
        std::string inputB;
        std::string output;
        std::string sort = "image";
        bool descending = false;
        std::vector<std::string> edits;
        bool force = false;
    };
    // Static, so the references CLI11 holds to these fields stay valid after this function
    // returns; the subcommands share the same fields, so input and output serve each of them.
    static Options o;

    CLI::App* defs = app.add_subcommand("defs", "List a machine-type definition file as JSON");
    defs->add_option("CFG", o.cfg, "definition file (.cfg)")->required();
    // The callbacks reach the options through the static, not by capture; only exitCode is
    // captured by reference.
    defs->callback([&exitCode] { exitCode = guarded([] { return runDefs(o.cfg); }); });

    CLI::App* decode = app.add_subcommand("decode", "Decode a parameter image to JSON");
    addImageOptions(decode, o.image);
    allowAutoType(decode);
    decode->add_option("IMAGE", o.input, "parameter image (.prm, .bin)")->required();
    decode->callback([&exitCode] {
        exitCode = guarded([] { return runDecode(o.image.config, o.image.type, o.input); });
    });

    CLI::App* rebuild = app.add_subcommand("rebuild", "Parse a parameter image and build it anew");
    addImageOptions(rebuild, o.image);
    allowAutoType(rebuild);
    rebuild->add_option("IMAGE", o.input, "parameter image")->required();
    rebuild->add_option("-o,--output", o.output, "image to write (- for standard output)")->required();
    rebuild->callback([&exitCode] {
        exitCode =
            guarded([] { return runRebuild(o.image.config, o.image.type, o.input, o.output); });
    });

    CLI::App* list = app.add_subcommand(
        "list", "Print the rows of a parameter image as the editor's list shows them (JSON)");
    addImageOptions(list, o.image);
    allowAutoType(list);
    list->add_option("--cfg", o.cfg, "definition file (default: TYPE.cfg beside the ini)");
    addSortOptions(list, o.sort, o.descending);
    list->add_option("IMAGE", o.input, "parameter image")->required();
    list->callback([&exitCode] {
        // The order is worked out before guarded(), so a bad --descending is not turned into exit
        // code 1 here.
        const RowOrder order = rowOrder(o.sort, o.descending);
        exitCode = guarded(
            [order] { return runList(o.image.config, o.image.type, o.cfg, o.input, order); });
    });

    CLI::App* csv = app.add_subcommand("csv", "Write the CSV listing of a parameter image");
    addImageOptions(csv, o.image);
    allowAutoType(csv);
    csv->add_option("--cfg", o.cfg, "definition file (default: TYPE.cfg beside the ini)");
    addSortOptions(csv, o.sort, o.descending);
    csv->add_option("IMAGE", o.input, "parameter image")->required();
    csv->add_option("-o,--output", o.output, "CSV file to write (- for standard output)")->required();
    csv->callback([&exitCode] {
        const RowOrder order = rowOrder(o.sort, o.descending);
        exitCode = guarded([order] {
            return runCsv(o.image.config, o.image.type, o.cfg, o.input, o.output, order);
        });
    });

    CLI::App* diff = app.add_subcommand(
        "diff",
        "List the data records added, removed and changed between two images (exit 1: differ)");
    addImageOptions(diff, o.image);
    diff->add_option("--cfg", o.cfg, "definition file (default: TYPE.cfg beside the ini)");
    diff->add_option("A", o.input, "old image")->required();
    diff->add_option("B", o.inputB, "new image")->required();
    diff->callback([&exitCode] {
        exitCode =
            guarded([] { return runDiff(o.image.config, o.image.type, o.cfg, o.input, o.inputB); });
    });

    CLI::App* set = app.add_subcommand(
        "set", "Change (or add) data records of a parameter image and write it to OUT");
    addImageOptions(set, o.image);
    allowAutoType(set);
    set->add_option("--cfg", o.cfg, "definition file (default: TYPE.cfg beside the ini)");
    set->add_option("IMAGE", o.input, "parameter image")->required();
    set->add_option("EDITS", o.edits,
                    "ID=VALUE: ID hexadecimal (001A, 1A, 0x1A); VALUE 0x and the record's bytes "
                    "in hexadecimal, or a value as the CSV listing reads it")
        ->required();
    set->add_option("-o,--output", o.output, "image to write (- for standard output)")->required();
    set->add_flag("--force", o.force, "write values outside the definition's range");
    set->callback([&exitCode] {
        exitCode = guarded([] {
            return runSet(o.image.config, o.image.type, o.cfg, o.input, o.edits, o.output,
                          o.force);
        });
    });

    CLI::App* importCsv = app.add_subcommand(
        "import-csv", "Make a new parameter image from a CSV listing (fields 1 to 3 of each row)");
    addImageOptions(importCsv, o.image);
    importCsv->add_option("CSV", o.input, "CSV listing, as csv writes it")->required();
    importCsv->add_option("-o,--output", o.output, "image to write (- for standard output)")
        ->required();
    importCsv->callback([&exitCode] {
        exitCode =
            guarded([] { return runImportCsv(o.image.config, o.image.type, o.input, o.output); });
    });
}

} // namespace qeltool
