// qeltool diff: what differs between two images (header fields, counters,
// data records added, removed and changed), as JSON or as text; exit 1 when
// they differ.

#include "ParamTool.h"

#include "core/params/ImageCompare.h"
#include "core/params/RecordValue.h"

#include <iostream>

namespace qeltool {
namespace {

// One side of a changed, added or removed record.
void describeSide(Json& entry, const char* key, const char* valueKey, const char* rangeKey,
                  const qel::RecordChange& change, bool present,
                  const std::vector<std::uint8_t>& data, const std::string& value,
                  const qel::TFormat* def) {
    if (!present) {
        entry[key] = nullptr;
        entry[valueKey] = nullptr;
        return;
    }
    entry[key] = hexText(data);
    entry[valueKey] = utf8(value);
    if (def != nullptr && def->HasRange) {
        switch (qel::CheckRange(qel::TParamRecord{change.DataId, data}, def)) {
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

Json counterJson(const std::optional<qel::OptionCounter>& c) {
    if (!c) {
        return nullptr;
    }
    return {{"code", c->Code}, {"a", c->ValueA}, {"b", c->ValueB}};
}

const char* kindName(qel::RecordChangeKind kind) {
    switch (kind) {
    case qel::RecordChangeKind::Added:
        return "added";
    case qel::RecordChangeKind::Removed:
        return "removed";
    case qel::RecordChangeKind::Changed:
        break;
    }
    return "changed";
}

// The comparison as JSON: "equal", then the header fields, the counters and
// the records that differ. Records keep the keys they always had ("old" and
// "new" in hexadecimal, the range checks) and add their rank among the
// records of their ID and their values as the CSV listing reads them.
Json comparisonJson(const qel::ImageComparison& c, const qel::TQELFormatData& formats) {
    Json header = Json::array();
    for (const qel::HeaderChange& h : c.Header) {
        header.push_back({{"field", h.Field}, {"old", h.Old}, {"new", h.New}});
    }
    Json counters = Json::array();
    for (const qel::CounterChange& k : c.Counters) {
        counters.push_back({{"row", k.Row},
                            {"group", k.Group},
                            {"old", counterJson(k.Old)},
                            {"new", counterJson(k.New)}});
    }
    Json differences = Json::array();
    for (const qel::RecordChange& r : c.Records) {
        const qel::TFormat* def = qel::DefinitionOf(&formats, r.DataId);
        Json entry = {{"change", kindName(r.Kind)},
                      {"id", r.DataId},
                      {"rank", r.Rank},
                      {"description", utf8(r.Explanation)}};
        describeSide(entry, "old", "oldValue", "oldInRange", r,
                     r.Kind != qel::RecordChangeKind::Added, r.OldData, r.OldValue, def);
        describeSide(entry, "new", "newValue", "newInRange", r,
                     r.Kind != qel::RecordChangeKind::Removed, r.NewData, r.NewValue, def);
        differences.push_back(std::move(entry));
    }
    return {{"equal", c.Equal()},
            {"header", std::move(header)},
            {"counters", std::move(counters)},
            {"differences", std::move(differences)}};
}

int runDiff(const std::string& config, const std::string& name, const std::string& cfg,
            const std::string& pathA, const std::string& pathB, const std::string& format) {
    auto settings = loadSettings(config, name);
    auto a = loadImage(*settings, pathA);
    auto b = loadImage(*settings, pathB);
    const qel::TQELFormatData formats =
        loadFormats(cfg, config, settings->CurrentType, settings->Language);
    const qel::ImageComparison c = qel::CompareImages(*a, *b, &formats);
    if (format == "text") {
        // The lines the window's send confirmation shows, all of them.
        std::cout << qel::FormatComparison(c, settings->Language) << '\n';
    } else {
        printJson(comparisonJson(c, formats));
    }
    return c.Equal() ? 0 : 1;
}

} // namespace

void registerDiffCommand(CLI::App& app, int& exitCode) {
    static ImageOptions image;
    static std::string cfg;
    static std::string inputA;
    static std::string inputB;
    static std::string format = "json";
    CLI::App* diff = app.add_subcommand(
        "diff", "List what differs between two images: header fields, option counters, and the "
                "data records added, removed and changed (exit 1: differ)");
    addImageOptions(diff, image);
    diff->add_option("--cfg", cfg, "definition file (default: TYPE.cfg beside the ini)");
    diff->add_option("--format", format,
                     "json (default), or text: one line per difference in the ini's language")
        ->check(CLI::IsMember({"json", "text"}));
    diff->add_option("A", inputA, "old image")->required();
    diff->add_option("B", inputB, "new image")->required();
    diff->callback([&exitCode] {
        exitCode =
            guarded([] { return runDiff(image.config, image.type, cfg, inputA, inputB, format); });
    });
}

} // namespace qeltool
