// qeltool import-csv: a parameter image made from a CSV listing.

#include "ParamTool.h"

#include "core/common/FileIo.h"
#include "core/params/CsvListing.h"

namespace qeltool {
namespace {

// A new image of the type, as New makes it, holding the records of the
// listing's rows in their order (see qel::ReadCsvRecords).
int runImportCsv(const std::string& config, const std::string& name, const std::string& csv,
                 const std::string& out) {
    auto settings = loadSettings(config, name);
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!qel::readWholeFileUpTo(argPath(csv), qel::kMaxCsvFileBytes, bytes, &reason)) {
        fail(reason);
    }
    qel::TQELParamData data(settings->Language);
    data.NewImage(settings->CurrentTypeData);
    qel::CsvReadError error;
    if (!qel::ReadCsvRecords(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            settings->Language, data.Records, error)) {
        fail(csv + ":" + std::to_string(error.line) + ": " + error.message);
    }
    writeImage(data, out);
    return 0;
}

} // namespace

void registerImportCsvCommand(CLI::App& app, int& exitCode) {
    static ImageOptions image;
    static std::string input;
    static std::string output;
    CLI::App* importCsv = app.add_subcommand(
        "import-csv", "Make a new parameter image from a CSV listing (fields 1 to 3 of each row)");
    addImageOptions(importCsv, image);
    importCsv->add_option("CSV", input, "CSV listing, as csv writes it")->required();
    importCsv->add_option("-o,--output", output, "image to write (- for standard output)")
        ->required();
    importCsv->callback([&exitCode] {
        exitCode = guarded([] { return runImportCsv(image.config, image.type, input, output); });
    });
}

} // namespace qeltool
