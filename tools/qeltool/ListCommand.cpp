// qeltool list: the rows of a parameter image exactly as the editor's list
// shows them, as JSON.

#include "ParamTool.h"

#include "core/params/ParamRows.h"

namespace qeltool {
namespace {

// Reads the image with the chosen type's settings and builds the row formats from cfg. It then
// emits one JSON object per row, in the order sortedRows returns for `order`.
int runList(const std::string& config, const std::string& name, const std::string& cfg,
            const std::string& image, RowOrder order) {
    TypeChoice type = chooseType(config, name, image);
    auto data = loadImage(*type.settings, image);
    const qel::TQELFormatData formats = rowFormats(type, cfg, config);
    Json rows = Json::array();
    for (const qel::ListRow& row : sortedRows(data->Records, formats, order)) {
        // Any colour other than the two range colours is written as "none".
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
    // usedBytes is counted from the records and imageSize is the image's whole size, so the two
    // can differ.
    printJson({{"machineType", utf8(type.settings->CurrentType)},
               {"usedBytes", qel::UsedImageBytes(data->Records)},
               {"imageSize", data->ImageSize},
               {"rows", std::move(rows)}});
    return 0;
}

} // namespace

void registerListCommand(CLI::App& app, int& exitCode) {
    // These are static because CLI11 writes into the bound variables during parsing, after this
    // function has returned.
    static ImageOptions image;
    static std::string cfg;
    static std::string input;
    static std::string sort = "image";
    static bool descending = false;
    CLI::App* list = app.add_subcommand(
        "list", "Print the rows of a parameter image as the editor's list shows them (JSON)");
    addImageOptions(list, image);
    allowAutoType(list);
    list->add_option("--cfg", cfg, "definition file (default: TYPE.cfg beside the ini)");
    addSortOptions(list, sort, descending);
    list->add_option("IMAGE", input, "parameter image")->required();
    list->callback([&exitCode] {
        // The sort options are read here, after parsing has filled them in; an earlier read would
        // only see the defaults.
        const RowOrder order = rowOrder(sort, descending);
        exitCode =
            guarded([order] { return runList(image.config, image.type, cfg, input, order); });
    });
}

} // namespace qeltool
