// A CSV listing read back onto the image it was made from builds that
// image's own bytes: every image that decodes, byte for byte.

#include "core/params/CsvImport.h"
#include "core/params/ParamRows.h"

#include "support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qel::test {
namespace {

const TModelData kType{"QEL1", "AB", "SYSNAME"};

struct Fixture {
    std::string name;
    TModelData type;
    Bytes bytes;
};

Bytes imageOf(const TModelData& type, std::uint16_t n, const std::vector<Bytes>& parts,
              std::size_t size) {
    Bytes b = imageHead(type.OSLanguageMagic, type.InitialMark, type.SystemName, n);
    for (const Bytes& part : parts) {
        append(b, part);
    }
    b.resize(std::max(size, b.size()), 0xFF);
    return b;
}

// Images laid out byte by byte: the usual one, other counter counts and
// header lengths, long and empty records, repeated IDs, texts holding the
// listing's separators, fill between records, an image larger than a New one.
std::vector<Fixture> builtFixtures() {
    const std::string text = cp932("機種,A\r\nB");
    Bytes textRecord(text.begin(), text.end());
    textRecord.resize(12, 0);
    const TModelData longTexts{"QEL", "INITMARK9", "SYSTEM789"}; // L1 + L2 = 18
    return {
        {"usual", kType,
         imageOf(kType, 5, {recordBytes(0x10, {0x01, 0x2C}), recordBytes(0x05, textRecord)}, 1024)},
        {"three counter rows", kType, imageOf(kType, 3, {recordBytes(0x61, {0xFF})}, 700)},
        {"one counter row, long header", longTexts,
         imageOf(longTexts, 1, {recordBytes(0x20, {7})}, 600)},
        {"long and empty records", kType,
         imageOf(kType, 5,
                 {recordBytes(0x100, Bytes(200, 0x5A)), recordBytes(0x101, {}),
                  recordBytes(0x102, Bytes(127, 1)), recordBytes(0x103, Bytes(128, 2))},
                 2048)},
        {"repeated IDs and fill between", kType,
         imageOf(kType, 5,
                 {fill(3), recordBytes(0x20, {1}), fill(1), recordBytes(0x20, {2}),
                  recordBytes(0x10, {0, 0}), fill(7), recordBytes(0x20, {3})},
                 900)},
        {"larger than a new image", kType,
         imageOf(kType, 5, {recordBytes(0x300, Bytes(20000, 0x33)), recordBytes(0x301, {9})},
                 24000)},
        {"no records", kType, imageOf(kType, 5, {}, 512)},
    };
}

// The parse fuzzer's seed images: the first byte picks the machine type.
std::vector<Fixture> corpusFixtures() {
    const TModelData types[] = {{"QEL1", "AB", "SYSNAME"},
                                {"Q", "M", "S"},
                                {"QEL", "INITMARK9", "SYSTEM789"},
                                {"QEL1", "INITIALMARK", "SYSTEMNAME"}};
    std::vector<Fixture> out;
    const std::filesystem::path dir = std::filesystem::path(QEL_SOURCE_DIR) / "fuzz" / "corpus" /
                                      "parse_image";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const Bytes raw = asBytes(readFile(entry.path()));
        if (raw.empty()) {
            continue;
        }
        out.push_back({"corpus " + entry.path().filename().string(),
                       types[raw[0] % std::size(types)], Bytes(raw.begin() + 1, raw.end())});
    }
    return out;
}

TEST(CsvImport, ListingOntoItsImageBuildsTheImagesOwnBytes) {
    std::vector<Fixture> fixtures = builtFixtures();
    const std::vector<Fixture> corpus = corpusFixtures();
    fixtures.insert(fixtures.end(), corpus.begin(), corpus.end());
    const DefinitionsResult loaded = DefinitionsFromBytes(
        cp932("config:T\n0x10,,2,速度, 0, 100\n0x05,,12,機種名, with a comma\n"), "t.cfg");
    ASSERT_TRUE(loaded.Ok()) << loaded.Message;
    const TQELFormatData& defs = *loaded.Definitions;
    std::size_t roundTrips = 0;
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        TQELParamData original;
        if (!original.ParseImage(f.bytes, f.type).Ok()) {
            continue; // the damaged seeds
        }
        TQELParamData rebuilt = original;
        const ImageResult built = rebuilt.BuildImage();
        if (!built.Ok()) {
            continue; // header texts too long for the header: nothing builds
        }
        const std::string listing =
            MakeCsvListing("", "T", MakeRows(original.Records, &defs));
        TQELParamData imported;
        CsvReadError error;
        ASSERT_TRUE(ImageFromCsv(listing, &original, f.type, "English", imported, error))
            << error.line << ": " << error.message;
        ASSERT_TRUE(imported.BuildImage().Ok());
        EXPECT_EQ(imported.Image, rebuilt.Image);
        ++roundTrips;
    }
    // Every built fixture and the well-formed seeds (usual, short texts, long header).
    EXPECT_GE(roundTrips, builtFixtures().size() + 2);
}

TEST(CsvImport, WithoutABaseTheImageIsANewOne) {
    TQELParamData original;
    ASSERT_TRUE(original
                    .ParseImage(imageOf(kType, 3, {recordBytes(0x10, {1, 2})}, 700), kType)
                    .Ok());
    const std::string listing = MakeCsvListing("", "T", MakeRows(original.Records, nullptr));
    TQELParamData imported;
    CsvReadError error;
    ASSERT_TRUE(ImageFromCsv(listing, nullptr, kType, "English", imported, error));
    EXPECT_EQ(imported.ImageSize, TQELParamData::kNewImageSize);
    EXPECT_EQ(imported.OptionCounterCount, 5);
    EXPECT_EQ(imported.OptionCounters, std::vector<TOptCount>(5));
    EXPECT_EQ(imported.HeaderWord, 1U);
    EXPECT_EQ(imported.Records, original.Records);

    // Records that a New image cannot hold: the build says by how much.
    const std::string big = "16,20000,0x" + std::string(40000, 'A') + ",,\r\n";
    ASSERT_TRUE(ImageFromCsv(big, nullptr, kType, "English", imported, error));
    EXPECT_GT(imported.EncodedSize(), static_cast<std::size_t>(imported.ImageSize));
    const ImageResult built = imported.BuildImage();
    EXPECT_NE(built.Message.find("(20517 > 16372)"), std::string::npos) << built.Message;

    // A row that does not read: its line.
    EXPECT_FALSE(ImageFromCsv("16,2,0x01\r\n", &original, kType, "English", imported, error));
    EXPECT_EQ(error.line, 1U);
}

} // namespace
} // namespace qel::test
