// qeltool csv: the CSV listing of a parameter image, as the editor's Save As
// writes it.

#include "ParamTool.h"

#include "core/params/CsvListing.h"

namespace qeltool {
namespace {

// The listing of the rows in the order given, as the editor's CSV Save As
// writes it.
int runCsv(const std::string& config, const std::string& name, const std::string& cfg,
           const std::string& image, const std::string& out, RowOrder order) {
    TypeChoice type = chooseType(config, name, image);
    auto data = loadImage(*type.settings, image);
    const qel::TQELFormatData formats = rowFormats(type, cfg, config);
    std::vector<qel::ParamRowTexts> rows;
    for (qel::ListRow& row : sortedRows(data->Records, formats, order)) {
        rows.push_back(std::move(row.Texts));
    }
    writeOutput(out, qel::MakeCsvListing(data->FirmVersion, type.settings->CurrentType, rows));
    return 0;
}

} // namespace

void registerCsvCommand(CLI::App& app, int& exitCode) {
    static ImageOptions image;
    static std::string cfg;
    static std::string input;
    static std::string output;
    static std::string sort = "image";
    static bool descending = false;
    CLI::App* csv = app.add_subcommand("csv", "Write the CSV listing of a parameter image");
    addImageOptions(csv, image);
    allowAutoType(csv);
    csv->add_option("--cfg", cfg, "definition file (default: TYPE.cfg beside the ini)");
    addSortOptions(csv, sort, descending);
    csv->add_option("IMAGE", input, "parameter image")->required();
    csv->add_option("-o,--output", output, "CSV file to write (- for standard output)")->required();
    csv->callback([&exitCode] {
        const RowOrder order = rowOrder(sort, descending);
        exitCode = guarded(
            [order] { return runCsv(image.config, image.type, cfg, input, output, order); });
    });
}

} // namespace qeltool
