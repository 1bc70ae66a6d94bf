// qeltool decode: a parameter image's header, counters and records as JSON.

#include "ParamTool.h"

namespace qeltool {
namespace {

// Resolves the machine type from the ini, the type name and the image (the subcommand also allows
// automatic type choice), loads the image with that type's settings, and prints it all as a single
// JSON object.
int runDecode(const std::string& config, const std::string& name, const std::string& image) {
    const TypeChoice type = chooseType(config, name, image);
    auto data = loadImage(*type.settings, image);
    // One inner JSON array per counter row, each group in it as {code, a, b}, so the nesting
    // follows data->OptionCounters row by row.
    Json counters = Json::array();
    for (const qel::TOptCount& row : data->OptionCounters) {
        Json groups = Json::array();
        for (const qel::OptionCounter& c : row.Counter) {
            groups.push_back({{"code", c.Code}, {"a", c.ValueA}, {"b", c.ValueB}});
        }
        counters.push_back(std::move(groups));
    }
    Json records = Json::array();
    for (const qel::TParamRecord& r : data->Records) {
        // Records stay in image order, each as its ID and its data bytes as hexadecimal text.
        records.push_back({{"id", r.DataId}, {"data", hexText(r.Data)}});
    }
    // "machineType" is the chosen type's name from the settings, not a field read from the image;
    // the text fields pass through utf8 before going into JSON.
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

} // namespace

// The option targets are static because CLI11 calls the callback during parsing, after this
// function has returned; the caller's exitCode must outlive parsing for the same reason.
void registerDecodeCommand(CLI::App& app, int& exitCode) {
    static ImageOptions image;
    static std::string input;
    CLI::App* decode = app.add_subcommand("decode", "Decode a parameter image to JSON");
    addImageOptions(decode, image);
    allowAutoType(decode);
    decode->add_option("IMAGE", input, "parameter image (.prm, .bin)")->required();
    decode->callback([&exitCode] {
        exitCode = guarded([] { return runDecode(image.config, image.type, input); });
    });
}

} // namespace qeltool
