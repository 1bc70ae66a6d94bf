// qeltool diff: the data records added, removed and changed between two
// images, as JSON; exit 1 when they differ.

#include "ParamTool.h"

#include "core/params/RecordValue.h"

#include <map>
#include <utility>

namespace qeltool {
namespace {

// One side of a changed, added or removed record.
void describeSide(Json& entry, const char* key, const char* rangeKey,
                  const qel::TParamRecord* record, const qel::TFormat* def) {
    if (record == nullptr) {
        entry[key] = nullptr;
        return;
    }
    entry[key] = hexText(record->Data);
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

int runDiff(const std::string& config, const std::string& name, const std::string& cfg,
            const std::string& pathA, const std::string& pathB) {
    auto settings = loadSettings(config, name);
    auto a = loadImage(*settings, pathA);
    auto b = loadImage(*settings, pathB);
    const qel::TQELFormatData formats =
        loadFormats(cfg, config, settings->CurrentType, settings->Language);

    // Records pair up by ID and by their rank among the records of that ID.
    using Key = std::pair<std::uint16_t, std::size_t>;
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
    std::map<Key, std::size_t> indexB;
    for (std::size_t i = 0; i < keysB.size(); ++i) {
        indexB.emplace(keysB[i], i);
    }

    Json differences = Json::array();
    auto add = [&](const char* change, const qel::TParamRecord* oldRecord,
                   const qel::TParamRecord* newRecord) {
        const std::uint16_t id = oldRecord != nullptr ? oldRecord->DataId : newRecord->DataId;
        const qel::TFormat* def = qel::DefinitionOf(&formats, id);
        Json entry = {{"change", change},
                      {"id", id},
                      {"description", def != nullptr ? utf8(def->Description) : std::string()}};
        describeSide(entry, "old", "oldInRange", oldRecord, def);
        describeSide(entry, "new", "newInRange", newRecord, def);
        differences.push_back(std::move(entry));
    };
    std::vector<bool> matchedB(keysB.size(), false);
    for (std::size_t i = 0; i < keysA.size(); ++i) {
        const auto it = indexB.find(keysA[i]);
        if (it == indexB.end()) {
            add("removed", &a->Records[i], nullptr);
            continue;
        }
        matchedB[it->second] = true;
        if (a->Records[i].Data != b->Records[it->second].Data) {
            add("changed", &a->Records[i], &b->Records[it->second]);
        }
    }
    for (std::size_t j = 0; j < keysB.size(); ++j) {
        if (!matchedB[j]) {
            add("added", nullptr, &b->Records[j]);
        }
    }
    const bool equal = differences.empty();
    printJson({{"equal", equal}, {"differences", std::move(differences)}});
    return equal ? 0 : 1;
}

} // namespace

void registerDiffCommand(CLI::App& app, int& exitCode) {
    static ImageOptions image;
    static std::string cfg;
    static std::string inputA;
    static std::string inputB;
    CLI::App* diff = app.add_subcommand(
        "diff",
        "List the data records added, removed and changed between two images (exit 1: differ)");
    addImageOptions(diff, image);
    diff->add_option("--cfg", cfg, "definition file (default: TYPE.cfg beside the ini)");
    diff->add_option("A", inputA, "old image")->required();
    diff->add_option("B", inputB, "new image")->required();
    diff->callback([&exitCode] {
        exitCode = guarded([] { return runDiff(image.config, image.type, cfg, inputA, inputB); });
    });
}

} // namespace qeltool
