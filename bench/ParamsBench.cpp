// Parameter image parse (again into the same object, as the main window
// does, and first into a new one) and build on a 16 MiB synthetic image, and the load
// of a definition file of 20,000 entries with sub-sections. Each is shown
// against a plain copy of the same bytes measured in the same run; the
// ratios are printed at the end.

#include "common/Dialogs.h"
#include "params/QelFormatData.h"
#include "params/QelParamData.h"
#include "settings/QelIniFile.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kImageSize = 16u << 20;

class NoDialogs : public qel::Dialogs {
public:
    qel::Answer message(const std::string& text, const std::string& /*caption*/,
                        qel::Buttons /*buttons*/, qel::Icon /*icon*/) override {
        std::fprintf(stderr, "unexpected message: %s\n", text.c_str());
        return qel::Answer::Ok;
    }
    std::optional<std::string> openFile(const qel::FileDialogRequest& /*r*/) override {
        return std::nullopt;
    }
    std::optional<std::string> saveFile(const qel::FileDialogRequest& /*r*/) override {
        return std::nullopt;
    }
};

NoDialogs& dialogs() {
    static NoDialogs d;
    return d;
}

qel::TQELIniFile& settings() {
    static qel::TQELIniFile s = [] {
        qel::TQELIniFile ini("/nonexistent/qel-bench/Config.ini");
        ini.CurrentTypeData = {"QEL1", "AB", "SYSNAME"};
        return ini;
    }();
    return s;
}

// Counter table, then records of mixed sizes (0 to 1000 bytes) until the
// image is nearly full.
qel::TParams syntheticRecords() {
    static const std::size_t sizes[] = {1, 2, 4, 8, 16, 0, 32, 100, 127, 128, 200, 1000, 4, 2};
    qel::TParams records;
    std::size_t used = 512;
    std::uint32_t seed = 12345;
    std::uint16_t id = 0;
    for (;;) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t size = sizes[(seed >> 16) % std::size(sizes)];
        if (used + qel::EncodedRecordSize(size) > kImageSize - 64) {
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
        qel::TQELParamData d(settings(), dialogs());
        d.NewImage();
        d.ImageSize = static_cast<std::int32_t>(kImageSize);
        d.Records = syntheticRecords();
        if (!d.BuildImage()) {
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
    qel::TQELParamData data(settings(), dialogs());
    data.Image = builtImage().Image;
    for (auto _ : state) {
        if (!data.ParseImage()) {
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
        auto data = std::make_unique<qel::TQELParamData>(settings(), dialogs());
        data->Image = builtImage().Image;
        state.ResumeTiming();
        if (!data->ParseImage()) {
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
        if (!data.BuildImage()) {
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
        const qel::TQELFormatData d = qel::TQELFormatData::FromBytes(src, "bench.cfg", dialogs());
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

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                const auto n = static_cast<double>(r.iterations);
                wall[r.run_name.function_name] = r.real_accumulated_time / n;
                cpu[r.run_name.function_name] = r.cpu_accumulated_time / n;
            }
        }
    }
    std::map<std::string, double> wall;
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
    return 0;
}
