// qeltool import-csv: a parameter image made from a CSV listing, on a base
// image (its header, counters and size) or as a New image.

#include "ParamTool.h"

#include "core/common/FileIo.h"
#include "core/params/CsvImport.h"
#include "core/params/CsvListing.h"

namespace qeltool {
namespace {

// The records of the listing's rows in their order (see qel::ReadCsvRecords)
// on the header, option counters and size of BASE, or of a New image of the
// type. `csv` then `import-csv --base ORIGINAL` gives the bytes `rebuild`
// gives for ORIGINAL.
int runImportCsv(const std::string& config, const std::string& name, const std::string& csv,
                 const std::string& base, const std::string& out) {
    auto settings = loadSettings(config, name);
    std::unique_ptr<qel::TQELParamData> baseImage;
    if (!base.empty()) {
        baseImage = loadImage(*settings, base);
    }
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!qel::readWholeFileUpTo(argPath(csv), qel::kMaxCsvFileBytes, bytes, &reason)) {
        fail(reason);
    }
    qel::TQELParamData data(settings->Language);
    qel::CsvReadError error;
    if (!qel::ImageFromCsv(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            baseImage.get(), settings->CurrentTypeData, settings->Language, data, error)) {
        fail(csv + ":" + std::to_string(error.line) + ": " + error.message);
    }
    const std::size_t needed = data.EncodedSize();
    if (!baseImage && needed > static_cast<std::size_t>(data.ImageSize)) {
        fail("the records of " + csv + " need " + std::to_string(needed) +
             " bytes, more than the " + std::to_string(data.ImageSize) +
             " bytes of a new image: give --base IMAGE to build on that image's size, header "
             "and option counters (the image the listing was made from)");
    }
    writeImage(data, out);
    return 0;
}

} // namespace

void registerImportCsvCommand(CLI::App& app, int& exitCode) {
    static ImageOptions image;
    static std::string input;
    static std::string base;
    static std::string output;
    CLI::App* importCsv = app.add_subcommand(
        "import-csv", "Make a parameter image from a CSV listing (fields 1 to 3 of each row), on "
                      "a base image or as a new one");
    addImageOptions(importCsv, image);
    importCsv->add_option("--base", base,
                          "image whose header, option counters and size the new image takes "
                          "(default: those of a new image, counters zero)");
    importCsv->add_option("CSV", input, "CSV listing, as csv writes it")->required();
    importCsv->add_option("-o,--output", output, "image to write (- for standard output)")
        ->required();
    importCsv->callback([&exitCode] {
        exitCode =
            guarded([] { return runImportCsv(image.config, image.type, input, base, output); });
    });
}

} // namespace qeltool
