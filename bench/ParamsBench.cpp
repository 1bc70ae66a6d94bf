// Parameter image parse (again into the same object, as the main window
// does, and first into a new one) and build on a 16 MiB synthetic image, and the load
// of a definition file of 20,000 entries with sub-sections. Each is shown
// against a plain copy of the same bytes measured in the same run; the
// ratios are printed at the end.
//
// The editor's list refill (rows made from the records and a definition set
// covering their IDs, then sorted by image order, ID, explanation or size)
// on the 16 MiB image and on one of the default size, and the ID search over
// the big image's rows. The refill of the 16 MiB image is shown against its
// parse in the same run.

#include "core/params/ListRows.h"
#include "core/params/QelFormatData.h"
#include "core/params/QelParamData.h"
#include "core/settings/QelIniFile.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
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

// What a refill does to the rows, up to the model reset of the list (which
// only tells the view to ask again): the old rows go, the new ones are made
// and sorted. Argument: 0 image order, 1 ID, 2 explanation, 3 size.
void refillRows(benchmark::State& state, const qel::TParams& records) {
    const qel::TQELFormatData& formats = rowDefinitions();
    const std::int32_t sortState = state.range(0) == 0 ? qel::kSortImageOrder : qel::kSortAscending;
    const std::int32_t column =
        state.range(0) == 0 ? qel::kColumnDataId : static_cast<std::int32_t>(state.range(0) - 1);
    std::vector<qel::ListRow> rows;
    for (auto _ : state) {
        rows = qel::MakeListRows(records, &formats);
        qel::SortRows(rows, sortState, column);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}

void BM_RefillList(benchmark::State& state) {
    refillRows(state, builtImage().Records);
}

void BM_RefillListDefaultSize(benchmark::State& state) {
    refillRows(state, defaultSizeRecords());
}

// The ID search over the big image's rows sorted by explanation: a key near
// the end of the displayed order, and one that no row has (the whole list
// walked).
void BM_FindRowById(benchmark::State& state) {
    std::vector<qel::ListRow> rows = qel::MakeListRows(builtImage().Records, &rowDefinitions());
    qel::SortRows(rows, qel::kSortAscending, qel::kColumnExplanation);
    const std::string key = state.range(0) == 0 ? rows[rows.size() - 2].Texts.DataId : "FFFF";
    std::size_t found = 0;
    for (auto _ : state) {
        bool valid = false;
        found = qel::FindRowById(rows, key, valid);
        benchmark::DoNotOptimize(found);
    }
    state.counters["row"] = static_cast<double>(found);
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
BENCHMARK(BM_FindRowById)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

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
                " to its parse (same run; goal for 2: at most 10x):\n");
    for (const char* refill :
         {"BM_RefillList/0", "BM_RefillList/1", "BM_RefillList/2", "BM_RefillList/3"}) {
        ratio(refill, "BM_ParseImage");
    }
    std::printf("\nID search over the 16 MiB image's rows (goal: at most 1 ms):\n");
    for (const char* search : {"BM_FindRowById/0", "BM_FindRowById/1"}) {
        const auto it = reporter.wall.find(search);
        if (it != reporter.wall.end()) {
            std::printf("%-24s %10.3f ms (wall)\n", search, it->second * 1e3);
        }
    }
    return 0;
}
