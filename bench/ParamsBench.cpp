// Parameter image parse (again into the same object, as the main window
// does, and first into a new one) and build on a 16 MiB synthetic image, and the load
// of a definition file of 20,000 entries with sub-sections. Each is shown
// against a plain copy of the same bytes measured in the same run; the
// ratios are printed at the end.
//
// The editor's list refill (the order of the records made and sorted by image
// order, ID, explanation or size, with a definition set covering their IDs)
// on the 16 MiB image and on one of the default size, a column click, the
// explanation order of a definition set, the ID search over the big image's
// rows and the texts of a screenful of rows. The refill of the 16 MiB image
// is shown against its parse in the same run. Last, Config.ini loaded with
// 2,000 and with 20,000 machine-type sections.

#include "core/common/FileIo.h"
#include "core/editor/ParamList.h"
#include "core/params/ListRows.h"
#include "core/params/QelFormatData.h"
#include "core/params/QelParamData.h"
#include "core/settings/QelIniFile.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kImageSize = 16u << 20;

const qel::TModelData kType{"QEL1", "AB", "SYSNAME"};

// Counter table, then records of mixed sizes (0 to 1000 bytes) until the
// image is nearly full.
qel::TParams syntheticRecords(std::size_t imageSize = kImageSize) {
    static const std::size_t sizes[] = {1, 2, 4, 8, 16, 0, 32, 100, 127, 128, 200, 1000, 4, 2};
    qel::TParams records;
    std::size_t used = 512;
    std::uint32_t seed = 12345;
    std::uint16_t id = 0;
    for (;;) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t size = sizes[(seed >> 16) % std::size(sizes)];
        if (used + qel::EncodedRecordSize(size) > imageSize - 64) {
            break;
        }
        qel::TParamRecord r;
        r.DataId = id;
        id = static_cast<std::uint16_t>((id + 1) % 0xFF00);
        r.Data.resize(size);
        for (std::size_t i = 0; i < size; ++i) {
            r.Data[i] = static_cast<std::uint8_t>(seed >> (i % 24));
        }
        used += qel::EncodedRecordSize(size);
        records.push_back(std::move(r));
    }
    return records;
}

qel::TQELParamData& builtImage() {
    static qel::TQELParamData data = [] {
        qel::TQELParamData d;
        d.NewImage(kType);
        d.ImageSize = static_cast<std::int32_t>(kImageSize);
        d.Records = syntheticRecords();
        if (!d.BuildImage().Ok()) {
            std::abort();
        }
        return d;
    }();
    return data;
}

// 20,000 entry lines: 18,000 main entries, every tenth naming one of 400
// sections of 5 entries; in every other section the last entry names the
// next section, so sub-sections nest two deep.
const std::string& definitionFile() {
    static const std::string text = [] {
        std::string t = "config:BENCH\r\n# synthetic definitions\r\n";
        const char* desc = "\x83\x54\x83\x93\x83\x76\x83\x8B\x81\x46parameter"; // cp932
        for (int i = 0; i < 18000; ++i) {
            char line[160];
            if (i % 10 == 0) {
                std::snprintf(line, sizeof line, "0x%04X,S%d,0,%s %d\r\n",
                              static_cast<unsigned>(i * 3) & 0xFFFFU, (i / 10) % 400, desc, i);
            } else if (i % 2 == 0) {
                std::snprintf(line, sizeof line, "0x%04X,,%d,%s %d,-%d,%d\r\n",
                              static_cast<unsigned>(i * 3) & 0xFFFFU, 1 + i % 4, desc, i, i % 50,
                              100 + i);
            } else {
                std::snprintf(line, sizeof line, "%d\t\t%d\t%s %d\r\n", (i * 3) & 0xFFFF, 1 + i % 4,
                              desc, i);
            }
            t += line;
        }
        for (int s = 0; s < 400; ++s) {
            t += "[S" + std::to_string(s) + "]\r\n";
            for (int k = 0; k < 5; ++k) {
                char line[160];
                if (k == 4 && s % 2 == 0) {
                    std::snprintf(line, sizeof line, "%d,S%d,0,nested\r\n", k + 1, s + 1);
                } else if (k % 2 == 0) {
                    std::snprintf(line, sizeof line, "%d,,2,item %d,/* 0 to 9 */,x\r\n", k + 1, k);
                } else {
                    std::snprintf(line, sizeof line, "%d,,2,item %d,0,9\r\n", k + 1, k);
                }
                t += line;
            }
        }
        return t;
    }();
    return text;
}

// One definition for every ID the synthetic records use (0 to 0xFEFF), in
// shuffled order: descriptions of one to four words drawn from mixed-case
// Latin and cp932 words, so that sorting by explanation compares texts of
// varied length and content; every third entry has a range.
const qel::TQELFormatData& rowDefinitions() {
    static const qel::TQELFormatData formats = [] {
        static const char* const words[] = {"Speed",
                                            "speed",
                                            "HEAD",
                                            "Head",
                                            "temperature",
                                            "Feed",
                                            "feed",
                                            "Motor",
                                            "Gap",
                                            "\x91\xAC\x93\x78",         // 速度
                                            "\x83\x77\x83\x62\x83\x68", // ヘッド
                                            "\x89\xB7\x93\x78",         // 温度
                                            "\x8B\x8B\x8E\x86",         // 給紙
                                            "offset",
                                            "Offset",
                                            "time",
                                            "Count",
                                            "pulse",
                                            "Voltage",
                                            "mode"};
        std::vector<std::uint32_t> ids(0xFF00);
        for (std::uint32_t i = 0; i < ids.size(); ++i) {
            ids[i] = i;
        }
        std::uint32_t seed = 777;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return seed >> 16;
        };
        for (std::size_t i = ids.size() - 1; i > 0; --i) {
            std::swap(ids[i], ids[next() % (i + 1)]);
        }
        std::string text = "config:BENCH\r\n";
        for (const std::uint32_t id : ids) {
            std::string desc;
            const unsigned n = 1 + next() % 4;
            for (unsigned k = 0; k < n; ++k) {
                desc += (k == 0 ? "" : " ");
                desc += words[next() % std::size(words)];
            }
            char line[200];
            if (id % 3 == 0) {
                std::snprintf(line, sizeof line, "0x%04X,,2,%s %u,-%u,%u\r\n", id, desc.c_str(), id,
                              id % 50, 100 + id);
            } else {
                std::snprintf(line, sizeof line, "0x%04X,,2,%s %u\r\n", id, desc.c_str(), id);
            }
            text += line;
        }
        return *qel::DefinitionsFromBytes(text, "rows.cfg").Definitions;
    }();
    return formats;
}

// The records of an image of the program's default size.
const qel::TParams& defaultSizeRecords() {
    static const qel::TParams records =
        syntheticRecords(static_cast<std::size_t>(qel::TQELParamData::kNewImageSize));
    return records;
}

// What a refill does to the list, up to the model reset (which only tells
// the view to ask again for the rows in view): the order of every record
// made and sorted, the search table made. Argument: 0 image order, 1 ID,
// 2 explanation, 3 size. The explanation order of the definitions is made
// once per definition set (BM_ExplanationRanks), before the first refill
// that needs it; here it is made before the timing starts.
void refillRows(benchmark::State& state, const qel::TParams& records) {
    const qel::TQELFormatData& formats = rowDefinitions();
    qel::ParamList list;
    list.SetSort(state.range(0) == 0 ? qel::kSortImageOrder : qel::kSortAscending,
                 state.range(0) == 0 ? qel::kColumnDataId
                                     : static_cast<std::int32_t>(state.range(0) - 1));
    list.Refill(records, &formats);
    for (auto _ : state) {
        list.Refill(records, &formats);
        benchmark::DoNotOptimize(list.RecordOf(list.Size() / 2));
    }
    state.counters["rows"] = static_cast<double>(list.Size());
}

void BM_RefillList(benchmark::State& state) {
    refillRows(state, builtImage().Records);
}

void BM_RefillListDefaultSize(benchmark::State& state) {
    refillRows(state, defaultSizeRecords());
}

// The explanation order of the 65,280 definitions, made once for each
// definition set the list is sorted by explanation with.
void BM_ExplanationRanks(benchmark::State& state) {
    for (auto _ : state) {
        const qel::ExplanationRanks ranks(&rowDefinitions());
        benchmark::DoNotOptimize(ranks.Count());
    }
}

// What a column click costs: the rows already there put in the next order
// (explanation ascending from size descending, and so on round).
void BM_SortColumn(benchmark::State& state) {
    const qel::TParams& records = builtImage().Records;
    qel::ParamList list;
    list.SetSort(qel::kSortImageOrder, qel::kColumnDataId);
    list.Refill(records, &rowDefinitions());
    int click = 0;
    for (auto _ : state) {
        list.ClickColumn(click++ % 3, true, records, &rowDefinitions());
        benchmark::DoNotOptimize(list.RecordOf(list.Size() / 2));
    }
}

// The ID search over the big image's rows sorted by explanation: a key near
// the end of the displayed order, and one that no row has.
void BM_FindRowById(benchmark::State& state) {
    const qel::TParams& records = builtImage().Records;
    qel::ParamList list;
    list.SetSort(qel::kSortAscending, qel::kColumnExplanation);
    list.Refill(records, &rowDefinitions());
    const std::string key =
        state.range(0) == 0 ? qel::RowIdText(records[*list.RecordOf(list.Size() - 2)].DataId)
                            : "FFFF";
    std::size_t found = 0;
    for (auto _ : state) {
        bool valid = false;
        found = list.FindId(key, valid).value_or(list.Size());
        benchmark::DoNotOptimize(found);
    }
    state.counters["row"] = static_cast<double>(found);
}

// Making the texts of the rows in view: what drawing a screenful (40 rows)
// of the big image costs, rows from the middle of the explanation order.
void BM_DrawRows(benchmark::State& state) {
    const qel::TParams& records = builtImage().Records;
    qel::ParamList list;
    list.SetSort(qel::kSortAscending, qel::kColumnExplanation);
    list.Refill(records, &rowDefinitions());
    const std::size_t first = list.Size() / 2;
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (std::size_t row = first; row < first + 40; ++row) {
            const qel::TParamRecord& r = records[*list.RecordOf(row)];
            const qel::TFormat* def = qel::DefinitionOf(&rowDefinitions(), r.DataId);
            for (int column = 0; column < qel::kColumnCount; ++column) {
                bytes += qel::ListColumnText(r, def, column).size();
            }
            benchmark::DoNotOptimize(qel::ColorRow(r, def));
        }
        benchmark::DoNotOptimize(bytes);
    }
}

// A Config.ini of this many machine-type sections, loaded as the program
// and qeltool load it.
void BM_LoadSettings(benchmark::State& state) {
    const auto sections = static_cast<int>(state.range(0));
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("qel-bench-" + std::to_string(sections) + "-Config.ini");
    std::string text = "[InitInfo]\r\nFileName=TYPE-00000\r\n[Window]\r\nSortState=2\r\n";
    for (int i = 0; i < sections; ++i) {
        char section[160];
        std::snprintf(section, sizeof section,
                      "[Type-%05d]\r\n; model %d\r\nOSLanguageMagic=Q%03d\r\n"
                      "InitialMark=MARK%05d\r\nSystemName=SYS%d\r\n",
                      i, i, i % 1000, i, i);
        text += section;
    }
    std::string reason;
    if (!qel::writeFileAtomically(path, text, &reason)) {
        state.SkipWithError(reason.c_str());
        return;
    }
    std::size_t types = 0;
    for (auto _ : state) {
        const qel::TQELIniFile settings(path);
        types = settings.TypeNames.size();
        benchmark::DoNotOptimize(types);
    }
    std::filesystem::remove(path);
    state.counters["types"] = static_cast<double>(types);
}

void BM_CopyImage(benchmark::State& state) {
    const std::vector<std::uint8_t>& src = builtImage().Image;
    std::vector<std::uint8_t> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}

void BM_ParseImage(benchmark::State& state) {
    qel::TQELParamData data;
    data.Image = builtImage().Image;
    for (auto _ : state) {
        if (!data.ParseImage(kType).Ok()) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(data.Records.data());
    }
    state.counters["records"] = static_cast<double>(data.Records.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.Image.size()));
}

// The first parse into a new object: every record's buffer is allocated.
void BM_ParseImageFirst(benchmark::State& state) {
    std::size_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto data = std::make_unique<qel::TQELParamData>();
        data->Image = builtImage().Image;
        state.ResumeTiming();
        if (!data->ParseImage(kType).Ok()) {
            state.SkipWithError("parse failed");
            break;
        }
        records = data->Records.size();
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(records);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageSize));
}

void BM_BuildImage(benchmark::State& state) {
    qel::TQELParamData data = builtImage();
    for (auto _ : state) {
        if (!data.BuildImage().Ok()) {
            state.SkipWithError("build failed");
            break;
        }
        benchmark::DoNotOptimize(data.Image.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.Image.size()));
}

void BM_CopyDefinitionFile(benchmark::State& state) {
    const std::string& src = definitionFile();
    std::string dst(src.size(), '\0');
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}

void BM_LoadDefinitionFile(benchmark::State& state) {
    const std::string& src = definitionFile();
    std::size_t count = 0;
    for (auto _ : state) {
        const qel::DefinitionsResult loaded = qel::DefinitionsFromBytes(src, "bench.cfg");
        const qel::TQELFormatData& d = *loaded.Definitions;
        count = d.Definitions.size();
        benchmark::DoNotOptimize(d.Definitions.data());
    }
    state.counters["definitions"] = static_cast<double>(count);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}

BENCHMARK(BM_CopyImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseImageFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyDefinitionFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadDefinitionFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefillList)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefillListDefaultSize)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExplanationRanks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRowById)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadSettings)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration for the ratios: the median of
// the repetitions when there are several (--benchmark_repetitions), else the
// one run's. Benchmarks are named with their argument ("BM_RefillList/2").
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations == 0) {
                continue;
            }
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type != Run::RT_Iteration && !median) {
                continue;
            }
            std::string name = r.run_name.function_name;
            if (!r.run_name.args.empty()) {
                name += "/" + r.run_name.args;
            }
            if (!median && medians.count(name) != 0) {
                continue;
            }
            if (median) {
                medians.insert(name);
            }
            const auto n = static_cast<double>(r.iterations);
            wall[name] = r.real_accumulated_time / n;
            cpu[name] = r.cpu_accumulated_time / n;
        }
    }
    std::set<std::string> medians;
    std::map<std::string, double> wall; // seconds per iteration
    std::map<std::string, double> cpu;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto ratio = [&](const char* what, const char* base) {
        auto of = [&](const std::map<std::string, double>& m) {
            const auto w = m.find(what);
            const auto b = m.find(base);
            return (w != m.end() && b != m.end() && b->second > 0) ? w->second / b->second : -1.0;
        };
        std::printf("%-24s %8.2fx (wall) %8.2fx (cpu) %s\n", what, of(reporter.wall),
                    of(reporter.cpu), base);
    };
    std::printf("\nRatio to a plain copy of the same bytes (same run):\n");
    ratio("BM_ParseImage", "BM_CopyImage");
    ratio("BM_ParseImageFirst", "BM_CopyImage");
    ratio("BM_BuildImage", "BM_CopyImage");
    ratio("BM_LoadDefinitionFile", "BM_CopyDefinitionFile");
    std::printf("\nList refill of the 16 MiB image (0 image order, 1 ID, 2 explanation, 3 size)"
                " to its parse (same run; goal: at most 3x):\n");
    for (const char* refill :
         {"BM_RefillList/0", "BM_RefillList/1", "BM_RefillList/2", "BM_RefillList/3"}) {
        ratio(refill, "BM_ParseImage");
    }
    std::printf("Once per definition set, and per column click:\n");
    ratio("BM_ExplanationRanks", "BM_ParseImage");
    ratio("BM_SortColumn", "BM_ParseImage");
    auto show = [&](const char* what, const char* unit, double scale) {
        const auto it = reporter.wall.find(what);
        if (it != reporter.wall.end()) {
            std::printf("%-24s %10.4f %s (wall)\n", what, it->second * scale, unit);
        }
    };
    std::printf("\nThe parse itself:\n");
    show("BM_ParseImage", "ms", 1e3);
    std::printf("ID search over the 16 MiB image's rows (goal: at most 0.1 ms = 100 us):\n");
    show("BM_FindRowById/0", "us", 1e6);
    show("BM_FindRowById/1", "us", 1e6);
    std::printf("Texts and colours of a screenful of rows (40):\n");
    show("BM_DrawRows", "us", 1e6);
    std::printf("\nConfig.ini with 20,000 machine types to one with 2,000 (goal: at most 20x):\n");
    ratio("BM_LoadSettings/20000", "BM_LoadSettings/2000");
    return 0;
}
