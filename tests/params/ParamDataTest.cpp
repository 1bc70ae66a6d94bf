/*
 * Exercises TQELParamData parsing and building a parameter image. The image holds a header checked
 * against a TModelData, a table of option counters whose length follows the counter count, and
 * records of ID, checksum, size and data. The fixture either parses bytes already placed in Image
 * or hands over new bytes, and keeps each ImageResult so its message and checksum flag can be
 * checked. Failed parses and builds must leave records, counters, size and image as they were.
 * Successful builds must give back a parsed image byte for byte, except for fill between records,
 * which the build removes.
 */
#include "core/params/QelParamData.h"

#include "support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qel::test {
namespace {

class ParamDataTest : public ::testing::Test {
protected:
    // Header texts every parse is checked against; they match the texts head() writes.
    TModelData type{"QEL1", "AB", "SYSNAME"};
    TQELParamData data;
    ImageResult last;

    // Keeps the result for lastMessage().
    bool ok(ImageResult result) {
        last = std::move(result);
        return last.Ok();
    }
    // Parses in place: the image goes into Image and its length into ImageSize before ParseImage
    // reads it.
    bool parse(const Bytes& image) {
        data.Image = image;
        data.ImageSize = static_cast<std::int32_t>(image.size());
        return ok(data.ParseImage(type));
    }
    // New bytes: taken only when they decode.
    bool parseNew(Bytes bytes) { return ok(data.ParseImage(bytes, type)); }
    Bytes head(std::uint16_t n = 5) { return imageHead("QEL1", "AB", "SYSNAME", n); }
    // Pads with 0xFF up to size but never shortens, so an image already longer comes back
    // unchanged.
    static Bytes padded(Bytes b, std::size_t size) {
        b.resize(std::max(size, b.size()), 0xFF);
        return b;
    }
    std::string lastMessage() const { return last.Message; }
};

TEST_F(ParamDataTest, CounterTableAndRecordAreaFollowTheCount) {
    for (const std::uint16_t n : {5, 3, 1}) {
        SCOPED_TRACE(n);
        // The header takes 32 bytes and each counter entry 96, so records start at 32 + 96n: 512
        // for n = 5, 320 for 3, 128 for 1.
        const std::size_t recordArea = 32 + 96 * std::size_t{n};
        Bytes image = head(n);
        ASSERT_EQ(image.size(), recordArea);
        append(image, recordBytes(0x0005, {1, 2, 3}));
        image = padded(image, 600);

        ASSERT_TRUE(parse(image)) << lastMessage();
        EXPECT_EQ(data.OSLanguageMagic, "QEL1");
        EXPECT_EQ(data.HeaderWord, 0x01020304u);
        EXPECT_EQ(data.InitialMark, "AB");
        EXPECT_EQ(data.SystemName, "SYSNAME");
        EXPECT_EQ(data.HeaderByte1, 0x11);
        EXPECT_EQ(data.HeaderByte2, 0x22);
        ASSERT_EQ(data.OptionCounterCount, n);
        ASSERT_EQ(data.OptionCounters.size(), n);
        for (std::uint32_t g = 0; g < 3; ++g) {
            for (std::uint32_t k = 0; k < n; ++k) {
                const OptionCounter& c = data.OptionCounters[k].Counter[g];
                EXPECT_EQ(c.Code, 0x100 * g + k);
                EXPECT_EQ(c.ValueA, 0x10000 * g + k);
                EXPECT_EQ(c.ValueB, 0xABCD0000 + g);
            }
        }
        ASSERT_EQ(data.Records.size(), 1u);
        EXPECT_EQ(data.Records[0], (TParamRecord{0x0005, {1, 2, 3}}));
        EXPECT_EQ(data.ImageSize, 600);

        // Building from the parsed fields must reproduce the image byte for byte, padding
        // included.
        ASSERT_TRUE(ok(data.BuildImage())) << lastMessage();
        EXPECT_EQ(data.Image, image);
    }
}

TEST_F(ParamDataTest, CountFieldEndingOnA32ByteBoundaryMovesTheTableTo64) {
    // L1 + L2 = 19: the count field ends at offset 32, the table starts at 64.
    const TModelData longTexts{"QEL1", "ABCDEFGHIJ", "123456789"};
    TQELParamData d;
    Bytes image = imageHead("QEL1", "ABCDEFGHIJ", "123456789", 1);
    // One counter entry after the 64-byte header makes 160 bytes.
    ASSERT_EQ(image.size(), 64u + 96u);
    append(image, recordBytes(0x0009, {9}));
    d.Image = padded(image, 512);
    ASSERT_TRUE(ok(d.ParseImage(longTexts))) << lastMessage();
    // A Code of 0x200 in counter 2 shows the table was read from offset 64.
    EXPECT_EQ(d.OptionCounters[0].Counter[2].Code, 0x200);
    EXPECT_EQ(d.Records, (TParams{{0x0009, {9}}}));
    // Such a header does not fit the 32 bytes that a build writes.
    EXPECT_FALSE(ok(d.BuildImage()));
}

TEST_F(ParamDataTest, HeaderOnlyImagesParseWithoutRecords) {
    // With five counters, header and table fill 512 bytes exactly. So 512 leaves no record area,
    // and the 188 bytes of 0xFF in 700 hold no record. The record set beforehand must still be
    // cleared.
    for (const std::size_t size : {512, 700}) {
        data.Records = {{1, {}}};
        ASSERT_TRUE(parse(padded(head(), size)));
        EXPECT_TRUE(data.Records.empty());
        EXPECT_EQ(data.ImageSize, static_cast<std::int32_t>(size));
    }
}

TEST_F(ParamDataTest, ShortImageChangesNothing) {
    data.Records = {{7, {1}}};
    data.OSLanguageMagic = "OLD";
    Bytes image = padded(head(), 512);
    // 511 bytes is one short of the 512 that a header with five counters needs.
    image.pop_back();
    EXPECT_FALSE(parse(image));
    EXPECT_EQ(lastMessage(), "バイナリデータがありません。");
    EXPECT_EQ(std::string(kImageErrorCaption), "データエラー");
    EXPECT_EQ(data.Records.size(), 1u);
    EXPECT_EQ(data.OSLanguageMagic, "OLD");
}

TEST_F(ParamDataTest, HeaderMismatchesFailWithTheirMessages) {
    struct Case {
        Bytes image;
        const char* message;
    };
    const Case cases[] = {
        {imageHead("QEL2", "AB", "SYSNAME", 5), "OS言語マジックが一致しませんでした。"},
        {imageHead("QEL", "AB", "SYSNAME", 5), "OS言語マジックが一致しませんでした。"},
        {imageHead("QEL1", "AC", "SYSNAME", 5), "イニシャルマークが一致しませんでした。"},
        {imageHead("QEL1", "AB", "SYSNAMF", 5), "システム名が一致しませんでした。"},
        {imageHead("QEL1", "AB", "SYSNAME", 0), "オプショナルソフトウェアカウンタ数が不正です。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Bytes image = padded(c.image, 600);
        image[599] = 0x00; // would be a record if the parse went on
        EXPECT_FALSE(parse(image));
        EXPECT_EQ(lastMessage(), c.message);
        // Header errors are not checksum errors, and the parse stops before the zero byte at 599
        // could become a record.
        EXPECT_FALSE(last.ChecksumError);
        EXPECT_TRUE(data.Records.empty());
    }
}

TEST_F(ParamDataTest, ShortMagicMatchesItsZeroTerminatedForm) {
    const TModelData three{"QEL", "AB", "SYSNAME"};
    TQELParamData d;
    d.Image = padded(imageHead("QEL", "AB", "SYSNAME", 5), 512);
    // The three-letter magic is followed by a zero byte, which is what lets it match "QEL".
    ASSERT_EQ(d.Image[3], 0);
    EXPECT_TRUE(ok(d.ParseImage(three)));
    EXPECT_EQ(d.OSLanguageMagic, "QEL");
}

TEST_F(ParamDataTest, NewImageBuildsTheDocumentedLayout) {
    data.Records = {{1, {1}}};
    data.NewImage(type);
    EXPECT_TRUE(data.Records.empty());
    // NewImage discards the records and sets the image size to 16372.
    EXPECT_EQ(data.ImageSize, 16372);
    ASSERT_TRUE(ok(data.BuildImage()));
    ASSERT_EQ(data.Image.size(), 16372u);
    const Bytes header = {'Q',  'E',  'L',  '1',  0,    0,    0,    1,    0xBE, 0xBD, 'S',
                          'Y',  'S',  'N',  'A',  'M',  'E',  0,    2,    0,    0,    5,
                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Bytes(data.Image.begin(), data.Image.begin() + 32), header);
    // Five zeroed counters fill 32 to 512; everything after the empty record area is 0xFF.
    EXPECT_TRUE(std::all_of(data.Image.begin() + 32, data.Image.begin() + 512,
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(data.Image.begin() + 512, data.Image.end(),
                            [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(ok(data.ParseImage(type)));
    // Parsing the zeroed table back gives five value-initialised counters.
    EXPECT_EQ(data.OptionCounters, std::vector<TOptCount>(5));
}

TEST_F(ParamDataTest, RecordsAreEncodedWithTheirSizeFormAndChecksum) {
    data.NewImage(type);
    data.Records = {{0x0005, {1, 2, 3}}};
    ASSERT_TRUE(ok(data.BuildImage()));
    // A record is the ID high byte first, a checksum, the size and the data. The checksum is the
    // low byte of the sum of the other bytes: 0x00 + 0x05 + 0x03 + 1 + 2 + 3 = 0x0E.
    EXPECT_EQ(Bytes(data.Image.begin() + 512, data.Image.begin() + 519),
              (Bytes{0x00, 0x05, 0x0E, 0x03, 0x01, 0x02, 0x03}));

    data.Records = {{0x0102, Bytes(200, 0x01)}};
    ASSERT_TRUE(ok(data.BuildImage()));
    // 0x01 + 0x02 + 0x80 + 0xC8 + 200 x 0x01 = 0x213
    EXPECT_EQ(Bytes(data.Image.begin() + 512, data.Image.begin() + 517),
              (Bytes{0x01, 0x02, 0x13, 0x80, 0xC8}));
    // The 200 data bytes run from 517 to 716; 717 is padding again.
    EXPECT_EQ(data.Image[517 + 199], 0x01);
    EXPECT_EQ(data.Image[517 + 200], 0xFF);
}

TEST_F(ParamDataTest, SizesRoundTripAcrossTheOneAndTwoByteForms) {
    struct Case {
        std::size_t size;
        Bytes sizeBytes;
    };
    // Sizes up to 127 take one byte. From 128, two bytes with the top bit set carry the size in
    // the other fifteen bits, so 200 is 0x80 0xC8 and 32767 is the largest.
    const Case cases[] = {{0, {0x00}},          {1, {0x01}},         {127, {0x7F}},
                          {128, {0x80, 0x80}},  {200, {0x80, 0xC8}}, {256, {0x81, 0x00}},
                          {32767, {0xFF, 0xFF}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        data.NewImage(type);
        // The larger image lets the 32767-byte record fit. The second record checks that reading
        // resumes right after a two-byte size.
        data.ImageSize = 40000;
        Bytes payload(c.size);
        for (std::size_t i = 0; i < c.size; ++i) {
            payload[i] = static_cast<std::uint8_t>(i * 7);
        }
        data.Records = {{0x0042, payload}, {0x0043, {9}}};
        ASSERT_TRUE(ok(data.BuildImage())) << lastMessage();
        // Offset 515 is the size field, after the two ID bytes at 512 and the checksum byte.
        EXPECT_EQ(Bytes(data.Image.begin() + 515,
                        data.Image.begin() + 515 + static_cast<std::ptrdiff_t>(c.sizeBytes.size())),
                  c.sizeBytes);
        EXPECT_EQ(Bytes(data.Image.begin() + 512,
                        data.Image.begin() + 512 +
                            static_cast<std::ptrdiff_t>(EncodedRecordSize(c.size))),
                  recordBytes(0x0042, payload));
        const TParams built = data.Records;
        ASSERT_TRUE(ok(data.ParseImage(type))) << lastMessage();
        EXPECT_EQ(data.Records, built);
    }
}

TEST_F(ParamDataTest, FillIsSkippedOnReadAndMovedToTheEndOnBuild) {
    const Bytes r1 = recordBytes(0x0010, {0x01, 0x2C});
    const Bytes r2 = recordBytes(0x0010, {0xAA}); // duplicate ID, kept
    const Bytes r3 = recordBytes(0x00FE, {});
    Bytes image = head();
    append(image, fill(3));
    append(image, r1);
    append(image, fill(1));
    append(image, r2);
    append(image, fill(17));
    append(image, r3);
    image = padded(image, 640);

    ASSERT_TRUE(parse(image)) << lastMessage();
    ASSERT_EQ(data.Records.size(), 3u);
    EXPECT_EQ(data.Records[0], (TParamRecord{0x0010, {0x01, 0x2C}}));
    EXPECT_EQ(data.Records[1], (TParamRecord{0x0010, {0xAA}}));
    EXPECT_EQ(data.Records[2], (TParamRecord{0x00FE, {}}));
    // FindRecord returns the first of the two records with ID 0x10.
    EXPECT_EQ(data.FindRecord("10"), data.Records.begin());

    ASSERT_TRUE(ok(data.BuildImage()));
    Bytes packed = head();
    append(packed, r1);
    append(packed, r2);
    append(packed, r3);
    // The build drops the fill between records, packs them straight after the header, and pads the
    // rest of the image size with 0xFF.
    EXPECT_EQ(data.Image, padded(packed, 640));

    const Bytes once = data.Image;
    ASSERT_TRUE(ok(data.ParseImage(type)));
    ASSERT_TRUE(ok(data.BuildImage()));
    // A second parse and build of the packed image changes nothing.
    EXPECT_EQ(data.Image, once);
}

TEST_F(ParamDataTest, ReparsingReplacesEveryRecord) {
    Bytes first = head();
    append(first, recordBytes(0x0001, Bytes(300, 0x11)));
    append(first, recordBytes(0x0002, {0x22, 0x22}));
    append(first, recordBytes(0x0003, {}));
    ASSERT_TRUE(parse(padded(first, 1000)));
    ASSERT_EQ(data.Records.size(), 3u);

    Bytes second = head();
    append(second, recordBytes(0x0004, {0x44}));
    append(second, recordBytes(0x0005, {}));
    // A shorter image with fewer records replaces the first set entirely rather than overwriting
    // its start.
    ASSERT_TRUE(parse(padded(second, 600)));
    EXPECT_EQ(data.Records, (TParams{{0x0004, {0x44}}, {0x0005, {}}}));

    Bytes third = head();
    append(third, recordBytes(0x0006, {1, 2, 3}));
    Bytes bad = recordBytes(0x0007, {1});
    // A flipped checksum byte in the second record makes this parse fail, so the records of the
    // previous parse stay.
    bad[2] ^= 0xFF;
    append(third, bad);
    EXPECT_FALSE(parse(padded(third, 600)));
    EXPECT_EQ(data.Records, (TParams{{0x0004, {0x44}}, {0x0005, {}}}));
}

// An image that fails to decode must leave the one in memory whole, or a
// later build would write a truncated mixture of the two.
TEST_F(ParamDataTest, FailedParseKeepsThePreviousImage) {
    Bytes good = head();
    append(good, recordBytes(0x0001, {1, 2}));
    append(good, recordBytes(0x0002, {3}));
    good = padded(good, 700);
    ASSERT_TRUE(parseNew(good));
    ASSERT_EQ(data.ImageSize, 700);

    // Three failing images are built here. One has a valid header with another counter count and a
    // bad checksum in its second record. One has a wrong magic, and in one a record declares 0x30
    // bytes while only one is present.
    Bytes otherHeader = imageHead("QEL1", "AB", "SYSNAME", 3);
    append(otherHeader, recordBytes(0x0009, {9}));
    Bytes badChecksum = recordBytes(0x000A, {1});
    badChecksum[2] ^= 0xFF;
    append(otherHeader, badChecksum);
    Bytes wrongMagic = good;
    wrongMagic[0] = 'X';
    Bytes cut = head();
    append(cut, recordBytes(0x0009, {9}));
    append(cut, Bytes{0x00, 0x0B, 0x00, 0x30, 1});
    cut = padded(cut, 520);

    for (const Bytes& bad : {padded(otherHeader, 900), wrongMagic, cut}) {
        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE(inPlace ? "in place" : "new bytes");
            // In place, the caller has already overwritten Image, so it is restored before
            // checking that nothing else changed.
            if (inPlace) {
                data.Image = bad;
                EXPECT_FALSE(ok(data.ParseImage(type)));
                data.Image = good;
            } else {
                Bytes offered = bad;
                EXPECT_FALSE(ok(data.ParseImage(offered, type)));
                EXPECT_EQ(offered, bad); // not taken: still the caller's
            }
            EXPECT_EQ(data.Records, (TParams{{0x0001, {1, 2}}, {0x0002, {3}}}));
            EXPECT_EQ(data.OptionCounterCount, 5);
            EXPECT_EQ(data.OptionCounters.size(), 5u);
            // ImageSize stays 700 although two of the failed images have other lengths.
            EXPECT_EQ(data.ImageSize, 700);
            EXPECT_EQ(data.Image, good);
            ASSERT_TRUE(ok(data.BuildImage()));
            EXPECT_EQ(data.Image, good);
        }
    }
}

// The result says the checksum failed, so that the caller can offer to keep
// the raw bytes; the reading itself asks nothing.
TEST_F(ParamDataTest, ChecksumErrorReportsTheOffset) {
    Bytes image = head();
    append(image, recordBytes(0x0001, {1, 2, 3, 4, 5})); // 9 bytes: next at 0x209
    Bytes bad = recordBytes(0x0002, {7, 7});
    // Flipping one bit of the checksum byte makes this second record fail. The message gives that
    // record's offset, 512 + 9 = 0x209.
    bad[2] ^= 0x01;
    append(image, bad);
    image = padded(image, 600);

    EXPECT_FALSE(parse(image));
    EXPECT_EQ(lastMessage(), "パラメータのチェックサムエラーです。\n\nOFFSET=0209h");
    EXPECT_TRUE(last.ChecksumError);
    EXPECT_TRUE(data.Records.empty());
}

TEST_F(ParamDataTest, DataRunningPastTheEndFailsWithoutReadingBeyondIt) {
    struct Case {
        const char* name;
        Bytes image;
        const char* offset;
    };
    Bytes longTable = padded(head(5), 512);
    // Byte 21 holds the counter count here. At 20 counters the table needs 32 + 20 x 96 = 1952
    // bytes of the 512, and the error is reported at the table's start, 0x20.
    longTable[21] = 20; // counter count 20: the table would need 1952 bytes

    Bytes cutRecord = head();
    // The record starts at 512 + 478 = 990 = 0x3DE, and the image ends after six of its 48
    // declared data bytes.
    append(cutRecord, fill(488 - 10));
    append(cutRecord, Bytes{0x00, 0x07, 0x00, 0x30, 1, 2, 3, 4, 5, 6}); // 48 bytes declared

    Bytes cutTwoByteSize = head();
    // The record starts at 512 + 496 = 0x3F0. Its size byte 0x81 has the top bit set, so a second
    // size byte is needed and absent.
    append(cutTwoByteSize, fill(500 - 4));
    append(cutTwoByteSize, Bytes{0x00, 0x07, 0x00, 0x81}); // second size byte missing

    Bytes cutHeader = head();
    // Only the two ID bytes remain, at 512 + 498 = 0x3F2, with no checksum or size. Each reported
    // offset is the start of the cut record.
    append(cutHeader, fill(500 - 2));
    append(cutHeader, Bytes{0x00, 0x07});

    const Case cases[] = {{"counter table", longTable, "OFFSET=0020h"},
                          {"record data", cutRecord, "OFFSET=03DEh"},
                          {"two-byte size", cutTwoByteSize, "OFFSET=03F0h"},
                          {"record header", cutHeader, "OFFSET=03F2h"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact-size copy lets the address sanitizer see any read past it.
        EXPECT_FALSE(parse(c.image));
        EXPECT_NE(lastMessage().find("パラメータデータが途中で切れています。"), std::string::npos)
            << lastMessage();
        EXPECT_NE(lastMessage().find(c.offset), std::string::npos) << lastMessage();
        EXPECT_FALSE(last.ChecksumError);
    }
}

TEST_F(ParamDataTest, BuildRefusesWhatCannotBeEncodedAndKeepsTheImage) {
    struct Case {
        const char* name;
        void (*change)(TQELParamData&);
        const char* message;
    };
    const Case cases[] = {
        {"image below 512", [](TQELParamData& d) { d.ImageSize = 511; },
         "パラメータデータがありません。"},
        {"header texts above 18",
         [](TQELParamData& d) {
             d.InitialMark = "ABCDEFGHIJ";
             d.SystemName = "123456789";
         },
         "イニシャルマークとシステム名が長すぎます。"},
        {"records beyond the image",
         [](TQELParamData& d) {
             d.ImageSize = 600;
             d.Records = {{1, Bytes(40, 0)}, {2, Bytes(45, 0)}}; // 44 + 49 > 88
         },
         "パラメータデータがイメージサイズに収まりません。"},
        {"counter table beyond the image",
         [](TQELParamData& d) {
             d.ImageSize = 512;
             // Six counters need 32 + 6 x 96 = 608 bytes, more than the 512 of the image.
             d.OptionCounterCount = 6;
         },
         "パラメータデータがイメージサイズに収まりません。"},
        {"record above 32767",
         [](TQELParamData& d) {
             d.ImageSize = 70000;
             // 32768 is one past the largest size the two-byte form holds.
             d.Records = {{1, Bytes(32768, 0)}};
         },
         "データレコードが大きすぎます。"},
        {"ID read back as fill",
         [](TQELParamData& d) {
             // An ID of 0xFF00 or above is refused because its high byte would read back as fill.
             d.Records = {{0xFF01, {1}}};
         },
         "データIDはFF00以上にできません。"},
        {"the first ID read back as fill",
         [](TQELParamData& d) {
             // With several such IDs, the message names the first ID at or above 0xFF00.
             d.Records = {{0xFEFF, {1}}, {0xFF00, {2}}};
         },
         "データIDはFF00以上にできません。\n\nID=FF00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.NewImage(type);
        // A sentinel image shows that a refused build leaves Image untouched.
        data.Image = {1, 2, 3};
        c.change(data);
        EXPECT_FALSE(ok(data.BuildImage()));
        EXPECT_NE(lastMessage().find(c.message), std::string::npos) << lastMessage();
        EXPECT_EQ(data.Image, (Bytes{1, 2, 3}));
    }

    // FEFF is the last ID that can be stored.
    data.NewImage(type);
    data.Records = {{0xFEFF, {1}}};
    EXPECT_TRUE(ok(data.BuildImage()));

    // Exactly full is fine: 512 + 44 + 44 = 600.
    data.NewImage(type);
    data.ImageSize = 600;
    data.Records = {{1, Bytes(40, 0)}, {2, Bytes(40, 0)}};
    EXPECT_TRUE(ok(data.BuildImage()));
    EXPECT_EQ(data.Image.size(), 600u);
}

TEST_F(ParamDataTest, OwnMessagesFollowTheLanguage) {
    TQELParamData d("English");
    d.NewImage(type);
    // The five-counter table fills all 512 bytes, so even a one-byte record does not fit.
    d.ImageSize = 512;
    d.Records = {{1, {1}}};
    EXPECT_FALSE(ok(d.BuildImage()));
    // rfind at position 0 checks that the message begins with the English text.
    EXPECT_EQ(lastMessage().rfind("The parameter data does not fit the image size.", 0), 0u)
        << lastMessage();
}

TEST_F(ParamDataTest, FindRecordTakesHexText) {
    data.Records = {{0x0010, {}}, {0x001A, {1}}, {0x001A, {2}}};
    EXPECT_EQ(data.FindRecord("1a"), data.Records.begin() + 1);
    EXPECT_EQ(data.FindRecord("001A"), data.Records.begin() + 1);
    // Only the low 16 bits of the parsed value are compared, so 0x1001A finds 0x1A. 0x11A has no
    // record and gives end().
    EXPECT_EQ(data.FindRecord("1001A"), data.Records.begin() + 1); // low 16 bits
    EXPECT_EQ(data.FindRecord("11A"), data.Records.end());
    EXPECT_THROW((void)data.FindRecord(""), std::invalid_argument);
    EXPECT_THROW((void)data.FindRecord("1G"), std::invalid_argument);
    // A leading space is not skipped; it throws like any other non-hex character.
    EXPECT_THROW((void)data.FindRecord(" 1"), std::invalid_argument);
}

} // namespace
} // namespace qel::test
