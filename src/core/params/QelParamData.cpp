/*
 * Decodes and encodes the parameter image laid out in QelParamData.h. ParseImage decodes into a
 * scratch object through decode, and adopt moves the result in only when the whole image reads.
 * The record vector that adopt replaces is kept in spare_, so the next decode can reuse its data
 * buffers. BuildImage checks sizes and IDs, then confirms that EncodedSize fits ImageSize. It then
 * writes the header, counter table, records and 0xFF fill into a new buffer that replaces Image.
 */
#include "core/params/QelParamData.h"

#include "core/common/Language.h"
#include "core/params/Misc.h"

#include <algorithm>
#include <cstdio>

namespace qel {
namespace {

// A result counts as a failure only through a non-empty Message, so every call passes real text.
ImageResult failure(std::string message, bool checksum = false) {
    return ImageResult{std::move(message), checksum};
}

// At least four upper-case hex digits, zero-padded: 0x1A gives "001A", and larger values simply
// get more digits.
std::string hex4(std::size_t value) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04lX", static_cast<unsigned long>(value));
    return buf;
}

// The bytes up to the first zero byte.
std::string textUpToZero(const std::uint8_t* p, std::size_t n) {
    // With no zero byte in the range, all n bytes are kept.
    const std::uint8_t* end = std::find(p, p + n, std::uint8_t{0});
    return {reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)};
}

// Big-endian: bytes 12 34 give 0x1234.
std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t get32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// Inverse of get16; put32 below is the inverse of get32.
void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Sum of a record's bytes, the checksum byte (offset 2) left out: the ID and
// size bytes (`headLength` bytes from `record`) and `dataLength` data bytes.
unsigned checksum(const std::uint8_t* record, std::size_t headLength, std::size_t dataLength) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < headLength; ++i) {
        // Index 2 is the checksum byte itself, so it is left out of its own sum. For head 00 10 xx
        // 02 with data 05 06 the sum is 0x1D, and callers keep only the low 8 bits.
        if (i != 2) {
            sum += record[i];
        }
    }
    const std::uint8_t* data = record + headLength;
    for (std::size_t i = 0; i < dataLength; ++i) {
        sum += data[i];
    }
    return sum;
}

// First offset of the counter table: the multiple of 32 after the count field.
std::size_t counterTableStart(std::size_t countFieldEnd) {
    // When the count field ends at 25 (L1=4, L2=8) the table starts at 32; when it ends exactly at
    // 32 it starts at 64. BuildImage's limit L1+L2 ≤ 18 keeps the end at or below 31, so the table
    // lands at kHeaderSize.
    return (countFieldEnd / 32 + 1) * 32;
}

} // namespace

TQELParamData::TQELParamData(std::string language) : language_(std::move(language)) {}

// Five all-zero counter rows and no records; Image and FirmVersion are not touched.
void TQELParamData::NewImage(const TModelData& type) {
    ImageSize = kNewImageSize;
    OSLanguageMagic = type.OSLanguageMagic;
    InitialMark = type.InitialMark;
    SystemName = type.SystemName;
    HeaderWord = 1;
    HeaderByte1 = 2;
    HeaderByte2 = 0;
    OptionCounterCount = 5;
    OptionCounters.assign(5, TOptCount{});
    Records.clear();
}

// Images are decoded into a separate object and taken over only when the
// whole image reads: a failure leaves the image as it was.
ImageResult TQELParamData::ParseImage(const TModelData& type) {
    // next borrows spare_ so decode can recycle buffers. On failure, whatever records decode built
    // go back to spare_, and Records is untouched.
    TQELParamData next(language_);
    next.Records.swap(spare_);
    ImageResult result = decode(Image, type, next);
    if (!result.Ok()) {
        spare_.swap(next.Records);
        return result;
    }
    adopt(next);
    return result;
}

// The bytes replace Image only after they decode; on failure they are dropped.
ImageResult TQELParamData::ParseImage(std::vector<std::uint8_t> bytes, const TModelData& type) {
    TQELParamData next(language_);
    next.Records.swap(spare_);
    ImageResult result = decode(bytes, type, next);
    if (!result.Ok()) {
        spare_.swap(next.Records);
        return result;
    }
    Image = std::move(bytes);
    adopt(next);
    return result;
}

// No decoding takes place. adopt copies the fields, and Image and Records of other are cleared
// explicitly after the moves; its language_ and spare_ stay with it.
void TQELParamData::TakeImage(TQELParamData& other) {
    Image = std::move(other.Image);
    FirmVersion = std::move(other.FirmVersion);
    adopt(other);
    other.Image.clear();
    other.Records.clear();
}

// FirmVersion is not part of this, so ParseImage keeps the current value and TakeImage moves it
// separately.
void TQELParamData::adopt(TQELParamData& decoded) {
    ImageSize = decoded.ImageSize;
    OSLanguageMagic = std::move(decoded.OSLanguageMagic);
    HeaderWord = decoded.HeaderWord;
    InitialMark = std::move(decoded.InitialMark);
    SystemName = std::move(decoded.SystemName);
    HeaderByte1 = decoded.HeaderByte1;
    HeaderByte2 = decoded.HeaderByte2;
    OptionCounterCount = decoded.OptionCounterCount;
    OptionCounters = std::move(decoded.OptionCounters);
    // The old records become the spare set before being replaced, so their buffers feed the next
    // decode.
    spare_ = std::move(Records);
    Records = std::move(decoded.Records);
}

ImageResult TQELParamData::decode(const std::vector<std::uint8_t>& bytes, const TModelData& type,
                                  TQELParamData& out) {
    const std::string& lang = language_;
    const std::uint8_t* img = bytes.data();
    const std::size_t size = bytes.size();
    auto cutOff = [&](std::size_t offset) {
        return failure(std::string(pickText(lang, "パラメータデータが途中で切れています。\n\nOFFSET=",
                                            "The parameter data ends too early.\n\nOFFSET=")) +
                       hex4(offset) + "h");
    };

    // Anything under 512 bytes is treated as no data at all.
    if (size < kMinImageSize) {
        return failure("バイナリデータがありません。");
    }
    // The data buffers of records decoded earlier serve the new ones, which
    // spares the allocator when one object reads image after image.
    TParams previous;
    // out.Records now starts empty, and the records decoded earlier wait in previous for reuse.
    previous.swap(out.Records);
    std::size_t reuse = 0;

    const std::size_t l1 = type.InitialMark.size();
    const std::size_t l2 = type.SystemName.size();
    // countEnd is the offset just past the 2-byte counter count: 8 + L1 + L2 + zero byte + two
    // header bytes + count. This one check covers every header read below.
    const std::size_t countEnd = 13 + l1 + l2;
    if (countEnd > size) {
        return cutOff(0);
    }

    out.OSLanguageMagic = textUpToZero(img, 4);
    if (out.OSLanguageMagic != type.OSLanguageMagic) {
        return failure("OS言語マジックが一致しませんでした。");
    }
    out.HeaderWord = get32(img + 4);

    // The mark is stored complemented and is restored before the comparison: a stored 0xBE reads
    // as 0x41.
    std::vector<std::uint8_t> mark(img + 8, img + 8 + l1);
    for (auto& b : mark) {
        b = static_cast<std::uint8_t>(~b);
    }
    out.InitialMark = textUpToZero(mark.data(), mark.size());
    if (out.InitialMark != type.InitialMark) {
        return failure("イニシャルマークが一致しませんでした。");
    }
    out.SystemName = textUpToZero(img + 8 + l1, l2);
    if (out.SystemName != type.SystemName) {
        return failure("システム名が一致しませんでした。");
    }
    // The byte after the system name is skipped without checking that it is zero.
    std::size_t p = 8 + l1 + l2 + 1; // past the zero byte
    out.HeaderByte1 = img[p];
    out.HeaderByte2 = img[p + 1];
    out.OptionCounterCount = get16(img + p + 2);
    const std::size_t n = out.OptionCounterCount;
    if (n == 0) {
        return failure("オプショナルソフトウェアカウンタ数が不正です。");
    }

    p = counterTableStart(countEnd);
    // Comparing a quotient avoids multiplying n. With size 512 and p 32 there is room for 480/32 =
    // 15 entries, so n may be at most 5.
    if (p > size || (size - p) / kCounterEntrySize < 3 * n) {
        return cutOff(std::min(p, size));
    }
    out.OptionCounters.assign(n, TOptCount{});
    // Entries come group-major: all rows of group 0, then all rows of group 1, then group 2. The
    // trailing 22 bytes of each entry are not read.
    for (std::size_t g = 0; g < 3; ++g) {
        for (std::size_t k = 0; k < n; ++k) {
            OptionCounter& c = out.OptionCounters[k].Counter[g];
            c.Code = get16(img + p);
            c.ValueA = get32(img + p + 2);
            c.ValueB = get32(img + p + 6);
            p += kCounterEntrySize;
        }
    }

    while (p < size) {
        // A 0xFF byte where a record would begin is fill and is skipped one byte at a time, so
        // fill may also sit between records.
        if (img[p] == 0xFF) {
            ++p;
            continue;
        }
        const std::size_t start = p;
        // The smallest record is four bytes: ID, checksum and one size byte.
        if (size - p < 4) {
            return cutOff(start);
        }
        std::size_t sizeBytes = 1;
        std::size_t dataSize = img[p + 3];
        if ((dataSize & 0x80) != 0) {
            if (size - p < 5) {
                return cutOff(start);
            }
            sizeBytes = 2;
            // Bytes 0x81 0x2C give (0x01 << 8) | 0x2C = 300. Fifteen bits reach at most 32767.
            dataSize = ((dataSize & 0x7F) << 8) | img[p + 4];
        }
        const std::size_t data = p + 3 + sizeBytes;
        // The earlier length checks keep data ≤ size, so this subtraction cannot wrap.
        if (size - data < dataSize) {
            return cutOff(start);
        }
        // Only the low byte of the sum is compared. The flag marks the failure as a checksum
        // error, as opposed to a short image.
        if ((checksum(img + p, data - p, dataSize) & 0xFF) != img[p + 2]) {
            return failure("パラメータのチェックサムエラーです。\n\nOFFSET=" + hex4(start) + "h",
                           true);
        }
        TParamRecord record;
        if (reuse < previous.size()) {
            // Moving a used record in first lets assign reuse its buffer when the capacity is
            // large enough.
            record = std::move(previous[reuse++]);
        }
        record.DataId = get16(img + p);
        record.Data.assign(img + data, img + data + dataSize);
        out.Records.push_back(std::move(record));
        p = data + dataSize;
    }
    // The loop stops exactly at size, because no record may pass the end. ImageSize therefore
    // becomes the byte count, clamped to INT32_MAX.
    out.ImageSize = static_cast<std::int32_t>(std::min<std::size_t>(p, INT32_MAX));
    return {};
}

std::size_t TQELParamData::EncodedSize() const {
    // The header is always counted as 32 bytes, which holds because BuildImage checks the text
    // lengths first. For N=5 and one 10-byte record the total is 32 + 480 + 14 = 526.
    std::size_t needed = kHeaderSize + 3 * std::size_t{OptionCounterCount} * kCounterEntrySize;
    for (const TParamRecord& r : Records) {
        needed += EncodedRecordSize(r.Size());
    }
    return needed;
}

ImageResult TQELParamData::BuildImage() {
    const std::string& lang = language_;
    // NewImage sets 16372, so a smaller value means no image has been made or read.
    if (ImageSize < static_cast<std::int32_t>(kMinImageSize)) {
        return failure("パラメータデータがありません。");
    }
    // With L1+L2 ≤ 18 the header ends by offset 31 and fits in kHeaderSize.
    if (InitialMark.size() + SystemName.size() > kMaxHeaderTexts) {
        return failure(
            pickText(lang, "イニシャルマークとシステム名が長すぎます。",
                     "The initial mark and system name are too long for the header."));
    }
    const auto total = static_cast<std::size_t>(ImageSize);
    const std::size_t n = OptionCounterCount;
    for (const TParamRecord& r : Records) {
        // The two-byte size has 15 bits, so 32767 bytes is the most it can express.
        if (r.Size() > kMaxRecordSize) {
            return failure(std::string(pickText(lang, "データレコードが大きすぎます。\n\nID=",
                                                "A data record is too large.\n\nID=")) +
                           hex4(r.DataId));
        }
        if (!CanStoreId(r.DataId)) {
            // Its first byte would read back as fill.
            return failure(std::string(pickText(lang, "データIDはFF00以上にできません。\n\nID=",
                                                "Data IDs FF00 and above cannot be stored.\n\nID=")) +
                           hex4(r.DataId));
        }
    }
    const std::size_t needed = EncodedSize();
    // Every check comes before Image is touched, so a failure leaves it as it was.
    if (needed > total) {
        return failure(std::string(pickText(lang, "パラメータデータがイメージサイズに収まりません。",
                                            "The parameter data does not fit the image size.")) +
                       " (" + std::to_string(needed) + " > " + std::to_string(total) + ")");
    }

    // A zeroed buffer supplies the magic's padding and the 22 trailing zero bytes of each counter
    // entry.
    std::vector<std::uint8_t> out(total, 0);
    std::uint8_t* p = out.data();
    // A magic longer than 4 bytes is cut to 4 bytes.
    for (std::size_t i = 0; i < 4 && i < OSLanguageMagic.size(); ++i) {
        p[i] = static_cast<std::uint8_t>(OSLanguageMagic[i]);
    }
    put32(p + 4, HeaderWord);
    std::size_t at = 8;
    for (const char c : InitialMark) {
        p[at++] = static_cast<std::uint8_t>(~static_cast<unsigned char>(c));
    }
    for (const char c : SystemName) {
        p[at++] = static_cast<std::uint8_t>(c);
    }
    p[at++] = 0;
    p[at++] = HeaderByte1;
    p[at++] = HeaderByte2;
    put16(p + at, OptionCounterCount);
    at += 2;
    std::fill(p + at, p + kHeaderSize, std::uint8_t{0xFF});

    at = kHeaderSize;
    for (std::size_t g = 0; g < 3; ++g) {
        for (std::size_t k = 0; k < n; ++k) {
            // Rows missing from OptionCounters are written as zero counters, so OptionCounterCount
            // alone sets the table size.
            const OptionCounter c =
                k < OptionCounters.size() ? OptionCounters[k].Counter[g] : OptionCounter{};
            put16(p + at, c.Code);
            put32(p + at + 2, c.ValueA);
            put32(p + at + 6, c.ValueB);
            at += kCounterEntrySize; // the rest of the entry stays zero
        }
    }

    for (const TParamRecord& r : Records) {
        const std::size_t start = at;
        put16(p + at, r.DataId);
        // Moves past the two ID bytes and the checksum byte, which is filled in once the data is
        // written.
        at += 3; // checksum placeholder
        const std::size_t s = r.Size();
        if (s < 128) {
            p[at++] = static_cast<std::uint8_t>(s);
        } else {
            // A size from 128 to 32767 takes two bytes, with bit 7 set in the first: 300 becomes
            // 0x81 0x2C, as decode reads it.
            p[at++] = static_cast<std::uint8_t>((s >> 8) | 0x80);
            p[at++] = static_cast<std::uint8_t>(s & 0xFF);
        }
        if (s > 0) {
            std::copy(r.Data.begin(), r.Data.end(), p + at);
        }
        at += s;
        // at - start - s is the head length, 4 or 5 bytes. The cast keeps the low 8 bits of the
        // sum.
        p[start + 2] = static_cast<std::uint8_t>(checksum(p + start, at - start - s, s));
    }
    // The space after the last record is filled with 0xFF, which decode skips as fill.
    std::fill(p + at, p + total, std::uint8_t{0xFF});
    Image = std::move(out);
    return {};
}

TParams::iterator TQELParamData::FindRecord(std::string_view hexText) {
    // Only the low 16 bits count, so "1FFFF" looks up 0xFFFF. The search is linear and returns the
    // first match in record order.
    const auto id = static_cast<std::uint16_t>(HexTextToUInt32(hexText) & 0xFFFFu);
    return std::find_if(Records.begin(), Records.end(),
                        [id](const TParamRecord& r) { return r.DataId == id; });
}

// Same lookup as the mutable overload.
TParams::const_iterator TQELParamData::FindRecord(std::string_view hexText) const {
    const auto id = static_cast<std::uint16_t>(HexTextToUInt32(hexText) & 0xFFFFu);
    return std::find_if(Records.begin(), Records.end(),
                        [id](const TParamRecord& r) { return r.DataId == id; });
}

} // namespace qel
