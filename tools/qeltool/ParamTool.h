#pragma once
// What qeltool's parameter-file commands share: reading Config.ini, choosing
// the machine type (by name or recognised in the image's file name, as the
// editor's Open does), reading an image and its definitions, the list's row
// order, output files and failures. Every failure prints its message on
// stderr and ends the command with 1; output files are replaced whole or not
// at all.

#include "core/params/ListRows.h"
#include "core/params/QelFormatData.h"
#include "core/params/QelParamData.h"
#include "core/settings/QelIniFile.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qeltool {

using Json = nlohmann::ordered_json;

// cp932 data text for the terminal and JSON (UTF-8).
std::string utf8(std::string_view cp932);
std::string hexText(const std::vector<std::uint8_t>& bytes);

// Thrown after the reason has been printed; the command exits with 1.
struct Failed {};
// Prints `text` (with no character that could drive a terminal) and ends
// the command.
[[noreturn]] void fail(const std::string& text);
// An image that did not read or build: its message, then the command ends.
[[noreturn]] void imageFailed(const qel::ImageResult& result);
// Runs a command body: its result, or 1 after a failure.
int guarded(const std::function<int()>& body);

void printJson(const Json& j);
// A path given on the command line.
std::filesystem::path argPath(const std::string& arg);
// Writes OUT ("-": standard output) or ends the command.
void writeOutput(const std::string& path, std::string_view bytes);
// Builds the image and writes its bytes to OUT, or ends the command.
void writeImage(qel::TQELParamData& data, const std::string& path);

// The settings of CONFIG, with what their reading found told on stderr.
std::unique_ptr<qel::TQELIniFile> readSettings(const std::string& config);
// The settings of CONFIG with the machine type NAME (UTF-8 or cp932) made
// current.
std::unique_ptr<qel::TQELIniFile> loadSettings(const std::string& config, const std::string& name);
// Reads and parses one image with the settings' current machine type.
std::unique_ptr<qel::TQELParamData> loadImage(const qel::TQELIniFile& settings,
                                              const std::string& path);
// The definitions of --cfg when given, else of the machine type's file
// beside CONFIG.
qel::TQELFormatData loadFormats(const std::string& cfg, const std::string& config,
                                const std::string& typeName, const std::string& language);

// The machine type a command reads its image with, and its definitions when
// choosing it loaded them.
struct TypeChoice {
    std::unique_ptr<qel::TQELIniFile> settings;
    std::unique_ptr<qel::TQELFormatData> formats;
};
// `type` is a machine type's name, or "auto": recognised in IMAGE's file name
// as the editor's Open does (the same code), with the definition files
// beside CONFIG; with no match, the default type (FileName).
TypeChoice chooseType(const std::string& config, const std::string& type, const std::string& image);
// The definitions the rows are described with: --cfg, else those loaded while
// choosing the type, else NAME.cfg beside CONFIG.
qel::TQELFormatData rowFormats(TypeChoice& choice, const std::string& cfg,
                               const std::string& config);

// --sort and --descending as the list's sort state and column.
struct RowOrder {
    std::int32_t sortState = qel::kSortImageOrder;
    std::int32_t column = qel::kColumnDataId;
};
RowOrder rowOrder(const std::string& sort, bool descending);
// The rows as the list shows them, in the order given.
std::vector<qel::ListRow> sortedRows(const qel::TParams& records,
                                     const qel::TQELFormatData& formats, RowOrder order);

// --ini and --type, shared by the commands that read images.
struct ImageOptions {
    std::string config;
    std::string type;
};
void addImageOptions(CLI::App* sub, ImageOptions& o);
// --type auto: for the commands that read one image.
void allowAutoType(CLI::App* sub);
void addSortOptions(CLI::App* sub, std::string& sort, bool& descending);

// One registration per command (each in a file of its own).
void registerDefsCommand(CLI::App& app, int& exitCode);
void registerDecodeCommand(CLI::App& app, int& exitCode);
void registerRebuildCommand(CLI::App& app, int& exitCode);
void registerListCommand(CLI::App& app, int& exitCode);
void registerCsvCommand(CLI::App& app, int& exitCode);
void registerDiffCommand(CLI::App& app, int& exitCode);
void registerSetCommand(CLI::App& app, int& exitCode);
void registerImportCsvCommand(CLI::App& app, int& exitCode);

} // namespace qeltool
