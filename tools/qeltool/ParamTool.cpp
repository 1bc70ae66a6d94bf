/*
 * Holds the helpers shared by the parameter commands. Failures print a message with control
 * characters replaced and throw Failed, which guarded turns into exit code 1 along with any other
 * std::exception. A machine type is made current from CONFIG, either by name or, with --type auto,
 * detected from the image's file name. Only then is the image read and parsed, since parsing uses
 * the current type's data. Definitions come from that detection, from an explicit file, or from
 * the type's file beside CONFIG. The rest sets up command-line options and row sorting, and
 * registers each parameter subcommand.
 */
#include "ParamTool.h"

#include "Commands.h"

#include "core/common/FileIo.h"
#include "core/params/MachineTypes.h"
#include "core/params/RecordValue.h"
#include "core/text/Cp932.h"
#include "core/text/Printable.h"

#include <iostream>
#include <map>

namespace qeltool {

std::string utf8(std::string_view cp932) {
    return qel::text::displayFromCp932(cp932);
}

std::string hexText(const std::vector<std::uint8_t>& bytes) {
    return qel::BytesToHex(bytes);
}

// Messages quote file contents and values as given: nothing in them may
// drive the terminal.
void fail(const std::string& text) {
    // Prints to stderr and then throws, so code after a call to fail never runs.
    std::cerr << qel::text::ReplaceControls(text, true) << '\n';
    throw Failed{};
}

void imageFailed(const qel::ImageResult& result) {
    fail(std::string(qel::kImageErrorCaption) + ": " + result.Message);
}

// Failed has already printed its message, so it returns 1 silently, while other std::exceptions
// are printed first; exceptions of other types propagate.
int guarded(const std::function<int()>& body) {
    try {
        return body();
    } catch (const Failed&) {
        return 1;
    } catch (const std::exception& e) {
        std::cerr << qel::text::ReplaceControls(e.what(), true) << '\n';
        return 1;
    }
}

void printJson(const Json& j) {
    std::cout << j.dump(2) << '\n';
}

std::filesystem::path argPath(const std::string& arg) {
    return qel::text::pathFromArgument(arg);
}

void writeOutput(const std::string& path, std::string_view bytes) {
    std::string reason;
    if (!writeOutputFile(path, bytes, &reason)) {
        fail(reason);
    }
}

void writeImage(qel::TQELParamData& data, const std::string& path) {
    // The image is rebuilt from the records first, and only a successful build is written out.
    if (const qel::ImageResult built = data.BuildImage(); !built.Ok()) {
        imageFailed(built);
    }
    writeOutput(path, std::string_view(reinterpret_cast<const char*>(data.Image.data()),
                                       data.Image.size()));
}

std::unique_ptr<qel::TQELIniFile> readSettings(const std::string& config) {
    std::vector<std::uint8_t> probe;
    std::string reason;
    // Reading the file up front lets an unreadable CONFIG fail with the read's own reason before
    // TQELIniFile parses it.
    if (!qel::readWholeFile(argPath(config), probe, &reason)) {
        fail(reason);
    }
    auto settings = std::make_unique<qel::TQELIniFile>(argPath(config));
    // Settings warnings are printed but do not stop the command.
    for (const qel::SettingsWarning& w : settings->Warnings) {
        std::cerr << w.Caption << ": " << w.Text << '\n';
    }
    return settings;
}

std::unique_ptr<qel::TQELIniFile> loadSettings(const std::string& config, const std::string& name) {
    auto settings = readSettings(config);
    // Section names are cp932 bytes; the command line is UTF-8.
    auto it = settings->TypeTable.find(name);
    // The name is tried as given, then converted to cp932; a name that cannot be converted stays
    // unknown. For example, a Japanese type name typed in UTF-8 matches its cp932 section only on
    // the second lookup.
    if (it == settings->TypeTable.end()) {
        std::string cp932;
        if (qel::text::utf8ToCp932(name, cp932)) {
            it = settings->TypeTable.find(cp932);
        }
    }
    if (it == settings->TypeTable.end()) {
        fail("unknown machine type \"" + name + "\" in " + config);
    }
    // Makes the found section current, which loadImage later relies on.
    settings->CurrentType = it->first;
    settings->CurrentTypeData = it->second;
    return settings;
}

std::unique_ptr<qel::TQELParamData> loadImage(const qel::TQELIniFile& settings,
                                              const std::string& path) {
    auto data = std::make_unique<qel::TQELParamData>(settings.Language);
    std::vector<std::uint8_t> bytes;
    std::string reason;
    // The read is capped at kMaxImageFileBytes; the INT32_MAX check below is a further limit on
    // the size accepted.
    if (!qel::readWholeFileUpTo(argPath(path), qel::TQELParamData::kMaxImageFileBytes, bytes,
                                &reason)) {
        fail(reason);
    }
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        fail("file too large: " + path);
    }
    // Parsing checks the image against CurrentTypeData, so the type must be made current before
    // this call.
    if (const qel::ImageResult parsed = data->ParseImage(bytes, settings.CurrentTypeData);
        !parsed.Ok()) {
        imageFailed(parsed);
    }
    data->FirmVersion.clear();
    return data;
}

namespace {

// The definition files beside CONFIG: its folder is the program folder.
qel::ProgramFolders foldersOf(const std::string& config) {
    // Only the first field is given (CONFIG's folder); the others are passed as shown.
    return qel::ProgramFolders{argPath(config).parent_path(), {}, true};
}

// Marked noreturn since fail always throws.
[[noreturn]] void definitionsFailed(const std::string& message) {
    fail(std::string(qel::kDefinitionErrorCaption) + ": " + message);
}

} // namespace

qel::TQELFormatData loadFormats(const std::string& cfg, const std::string& config,
                                const std::string& typeName, const std::string& language) {
    // An explicit --cfg file wins; otherwise the type's file is looked up beside CONFIG. Unlike in
    // LoadParamSendSource, a load failure here ends the command.
    const std::filesystem::path path =
        cfg.empty() ? qel::machineTypeFile(foldersOf(config), typeName) : argPath(cfg);
    qel::DefinitionsResult loaded = qel::LoadDefinitions(path, language);
    if (!loaded.Ok()) {
        definitionsFailed(loaded.Message);
    }
    return std::move(*loaded.Definitions);
}

constexpr std::string_view kAutoType = "auto";

// The type is chosen before the image is read, since reading it checks the
// type's header values. One whose definition file is missing ends the
// command, one whose file does not load is passed over; the one applied last
// stays.
TypeChoice chooseType(const std::string& config, const std::string& type,
                      const std::string& image) {
    // A named type leaves the definitions null; callers load them later.
    if (type != kAutoType) {
        return {loadSettings(config, type), nullptr};
    }
    TypeChoice choice;
    choice.settings = readSettings(config);
    qel::TQELIniFile& settings = *choice.settings;
    const qel::MachineTypes types(settings.TypeNames, settings.TypeTable, foldersOf(config));
    const bool detected =
        types.Detect(argPath(image).filename(), settings.Language, [&](qel::MachineTypeLoad& load) {
            switch (load.Outcome) {
            case qel::SwitchOutcome::NoDefinitionFile:
                std::cerr << qel::kNoDefinitionFileCaption << ": " << qel::kNoDefinitionFileText
                          << '\n'
                          << qel::text::ReplaceControls(qel::text::displayPath(load.File), true)
                          << '\n';
                break;
            case qel::SwitchOutcome::LoadFailed:
                std::cerr << qel::kDefinitionErrorCaption << ": "
                          << qel::text::ReplaceControls(load.Message, true) << '\n';
                break;
            case qel::SwitchOutcome::Switched:
                settings.CurrentType = load.Name;
                settings.CurrentTypeData = load.Data;
                choice.formats = std::move(load.Definitions);
                break;
            }
        });
    // The messages were already printed in the callback, so Failed is thrown directly.
    if (!detected) {
        throw Failed{};
    }
    // Null definitions mean no type was switched to.
    if (choice.formats == nullptr) {
        // Nothing matched: the default machine type, which the settings made
        // current when they were read.
        if (settings.CurrentType.empty()) {
            fail("no default machine type (FileName) in " + config);
        }
        if (!types.Knows(settings.CurrentType)) {
            fail("unknown machine type \"" + utf8(settings.CurrentType) + "\" in " + config);
        }
    }
    return choice;
}

qel::TQELFormatData rowFormats(TypeChoice& choice, const std::string& cfg,
                               const std::string& config) {
    // Reuses the detected definitions only when no --cfg was given, moving them out of the choice.
    if (cfg.empty() && choice.formats != nullptr) {
        return std::move(*choice.formats);
    }
    return loadFormats(cfg, config, choice.settings->CurrentType, choice.settings->Language);
}

// "image" or any other unlisted value yields the default order, and --descending without a column
// is rejected. For example, "size" with descending gives {kSortDescending, kColumnSize}.
RowOrder rowOrder(const std::string& sort, bool descending) {
    static const std::map<std::string, std::int32_t> columns = {
        {"id", qel::kColumnDataId},
        {"explanation", qel::kColumnExplanation},
        {"size", qel::kColumnSize}};
    const auto it = columns.find(sort);
    if (it == columns.end()) {
        if (descending) {
            throw CLI::ValidationError("--descending", "needs --sort id, explanation or size");
        }
        return {};
    }
    return {descending ? qel::kSortDescending : qel::kSortAscending, it->second};
}

std::vector<qel::ListRow> sortedRows(const qel::TParams& records,
                                     const qel::TQELFormatData& formats, RowOrder order) {
    // The rows are built with the definitions' explanations, then sorted in place.
    std::vector<qel::ListRow> rows = qel::MakeListRows(records, &formats);
    qel::SortRows(rows, order.sortState, order.column);
    return rows;
}

void addImageOptions(CLI::App* sub, ImageOptions& o) {
    sub->add_option("--ini", o.config, "Config.ini holding the machine types")->required();
    sub->add_option("--type", o.type, "machine type (a section of Config.ini)")->required();
}

// Looks up --type, so addImageOptions must have been called on the same subcommand first.
void allowAutoType(CLI::App* sub) {
    sub->get_option("--type")->description(
        "machine type (a section of Config.ini), or auto: recognised in IMAGE's file name as "
        "the editor's Open does");
}

void addSortOptions(CLI::App* sub, std::string& sort, bool& descending) {
    sub->add_option("--sort", sort, "row order: image (default), id, explanation or size")
        ->check(CLI::IsMember({"image", "id", "explanation", "size"}));
    sub->add_flag("--descending", descending, "sort id, explanation or size descending");
}

// Every subcommand is given the same exitCode to set.
void registerParamCommands(CLI::App& app, int& exitCode) {
    registerDefsCommand(app, exitCode);
    registerDecodeCommand(app, exitCode);
    registerRebuildCommand(app, exitCode);
    registerListCommand(app, exitCode);
    registerCsvCommand(app, exitCode);
    registerDiffCommand(app, exitCode);
    registerSetCommand(app, exitCode);
    registerImportCsvCommand(app, exitCode);
}

} // namespace qeltool
