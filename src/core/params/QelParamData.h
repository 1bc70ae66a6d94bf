#pragma once
// The printer's machine-parameter image: header, optional-software counter
// table and data records.
//
// Layout (numbers big-endian):
//   0    4   OS language magic (text, zero-padded)
//   4    4   header word
//   8    L1  initial mark, every byte complemented
//   8+L1 L2  system name
//        1   0x00, then header byte 1, header byte 2, counter count N (2)
//        ..  0xFF up to offset 32
//   32   3*N*32  counter entries, group 0 rows 0..N-1, then groups 1 and 2:
//                code (2), value A (4), value B (4), 22 zero bytes
//   then records: ID (2), checksum (1), size (1 byte below 128, else 2 bytes
//   with bit 7 set), data; 0xFF where a record would begin is fill.
// L1 and L2 are the lengths of the machine type's InitialMark and SystemName
// settings; the image does not store them.

#include "core/params/ModelData.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

// The caption of every message about an image that does not read or build.
inline constexpr const char* kImageErrorCaption = "データエラー";

// What reading or building an image came to: success, or the message to show
// (UTF-8; caption kImageErrorCaption, error icon).
struct ImageResult {
    std::string Message;
    // A record's checksum did not match: the raw bytes may be worth keeping
    // for inspection, and the caller may offer to save them.
    bool ChecksumError = false;
    [[nodiscard]] bool Ok() const { return Message.empty(); }
};

struct OptionCounter {
    std::uint16_t Code = 0;
    std::uint32_t ValueA = 0;
    std::uint32_t ValueB = 0;
    friend bool operator==(const OptionCounter&, const OptionCounter&) = default;
};

// One row of the counter table: the counters of groups 0, 1 and 2.
struct TOptCount {
    std::array<OptionCounter, 3> Counter{};
    friend bool operator==(const TOptCount&, const TOptCount&) = default;
};

struct TParamRecord {
    std::uint16_t DataId = 0;
    std::vector<std::uint8_t> Data; // 0 to kMaxRecordSize bytes
    [[nodiscard]] std::size_t Size() const { return Data.size(); }
    friend bool operator==(const TParamRecord&, const TParamRecord&) = default;
};

using TParams = std::vector<TParamRecord>;

class TQELParamData {
public:
    static constexpr std::size_t kMinImageSize = 512;
    static constexpr std::int32_t kNewImageSize = 16372;
    static constexpr std::size_t kHeaderSize = 32;
    static constexpr std::size_t kCounterEntrySize = 32;
    static constexpr std::size_t kMaxHeaderTexts = 18; // L1 + L2
    static constexpr std::size_t kMaxRecordSize = 32767;
    // The largest image file read: images are a few tens of kilobytes.
    static constexpr std::uint64_t kMaxImageFileBytes = std::uint64_t{16} << 20;

    // Whether a record of this ID can be stored: a first byte 0xFF reads
    // back as fill, so IDs FF00 to FFFF cannot.
    static constexpr bool CanStoreId(std::uint16_t dataId) { return dataId < 0xFF00; }

    // `language` chooses the texts of the messages that exist in both
    // languages ("Japanese", "English"); the others are Japanese.
    explicit TQELParamData(std::string language = "Japanese");

    // An empty image of machine type `type` (fields only; the raw bytes stay
    // until the next BuildImage).
    void NewImage(const TModelData& type);
    // Checks Image against machine type `type` and decodes it. On a failure
    // the decoded fields and records stay as they were.
    ImageResult ParseImage(const TModelData& type);
    // The same for new image bytes, which become Image only when they decode:
    // a failure leaves the whole image as it was, bytes included.
    ImageResult ParseImage(std::vector<std::uint8_t> bytes, const TModelData& type);
    // Takes over the image another object has decoded (bytes, header,
    // counters and records); `other` is left empty.
    void TakeImage(TQELParamData& other);
    // Encodes the fields and records into a new Image of ImageSize bytes. On
    // a failure Image is unchanged.
    ImageResult BuildImage();
    // The bytes BuildImage needs before the fill: header, counter table and
    // every record encoded.
    [[nodiscard]] std::size_t EncodedSize() const;
    // The first record whose ID equals the hexadecimal text (low 16 bits), or
    // Records.end(). Throws std::invalid_argument when the text is not a
    // hexadecimal number of at most 32 bits.
    TParams::iterator FindRecord(std::string_view hexText);
    [[nodiscard]] TParams::const_iterator FindRecord(std::string_view hexText) const;

    std::vector<std::uint8_t> Image;
    std::int32_t ImageSize = 0;
    std::string OSLanguageMagic;
    std::uint32_t HeaderWord = 0;
    std::string InitialMark;
    std::string SystemName;
    std::uint8_t HeaderByte1 = 0;
    std::uint8_t HeaderByte2 = 0;
    std::uint16_t OptionCounterCount = 0;
    std::vector<TOptCount> OptionCounters;
    TParams Records;
    std::string FirmVersion;

private:
    ImageResult decode(const std::vector<std::uint8_t>& bytes, const TModelData& type,
                       TQELParamData& out);
    void adopt(TQELParamData& decoded);

    std::string language_;
    // Record buffers of an earlier image, reused by the next decode.
    TParams spare_;
};

// Bytes a record takes in the image: ID, checksum, one or two size bytes
// and the data.
constexpr std::size_t EncodedRecordSize(std::size_t dataSize) {
    return (dataSize < 128 ? 4 : 5) + dataSize;
}

} // namespace qel
