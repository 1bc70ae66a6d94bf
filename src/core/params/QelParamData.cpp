#include "core/params/QelParamData.h"

#include "core/common/Dialogs.h"
#include "core/common/FileIo.h"
#include "core/common/Language.h"
#include "core/params/Misc.h"
#include "core/settings/QelIniFile.h"

#include <algorithm>
#include <cstdio>

namespace qel {
namespace {

constexpr const char* kCaption = "データエラー";

std::string hex4(std::size_t value) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04lX", static_cast<unsigned long>(value));
    return buf;
}

// The bytes up to the first zero byte.
std::string textUpToZero(const std::uint8_t* p, std::size_t n) {
    const std::uint8_t* end = std::find(p, p + n, std::uint8_t{0});
    return {reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)};
}

std::uint16_t get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t get32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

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
    return (countFieldEnd / 32 + 1) * 32;
}

} // namespace

TQELParamData::TQELParamData(TQELIniFile& settings, Dialogs& dialogs)
    : settings_(settings), dialogs_(dialogs) {}

void TQELParamData::error(const std::string& text) {
    dialogs_.message(text, kCaption, Buttons::Ok, Icon::Error);
}

void TQELParamData::NewImage() {
    ImageSize = kNewImageSize;
    OSLanguageMagic = settings_.CurrentTypeData.OSLanguageMagic;
    InitialMark = settings_.CurrentTypeData.InitialMark;
    SystemName = settings_.CurrentTypeData.SystemName;
    HeaderWord = 1;
    HeaderByte1 = 2;
    HeaderByte2 = 0;
    OptionCounterCount = 5;
    OptionCounters.assign(5, TOptCount{});
    Records.clear();
}

// Images are decoded into a separate object and taken over only when the
// whole image reads: a failure leaves the image as it was.
bool TQELParamData::ParseImage() {
    TQELParamData next(settings_, dialogs_);
    next.Records.swap(spare_);
    if (!decode(Image, next)) {
        spare_.swap(next.Records);
        return false;
    }
    adopt(next);
    return true;
}

bool TQELParamData::ParseImage(std::vector<std::uint8_t> bytes) {
    TQELParamData next(settings_, dialogs_);
    next.Records.swap(spare_);
    if (!decode(bytes, next)) {
        spare_.swap(next.Records);
        return false;
    }
    Image = std::move(bytes);
    adopt(next);
    return true;
}

void TQELParamData::TakeImage(TQELParamData& other) {
    Image = std::move(other.Image);
    FirmVersion = std::move(other.FirmVersion);
    adopt(other);
    other.Image.clear();
    other.Records.clear();
}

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
    spare_ = std::move(Records);
    Records = std::move(decoded.Records);
}

bool TQELParamData::decode(const std::vector<std::uint8_t>& bytes, TQELParamData& out) {
    const std::string& lang = settings_.Language;
    const std::uint8_t* img = bytes.data();
    const std::size_t size = bytes.size();
    auto cutOff = [&](std::size_t offset) {
        error(std::string(pickText(lang, "パラメータデータが途中で切れています。\n\nOFFSET=",
                                   "The parameter data ends too early.\n\nOFFSET=")) +
              hex4(offset) + "h");
        return false;
    };

    if (size < kMinImageSize) {
        error("バイナリデータがありません。");
        return false;
    }
    // The data buffers of records decoded earlier serve the new ones, which
    // spares the allocator when one object reads image after image.
    TParams previous;
    previous.swap(out.Records);
    std::size_t reuse = 0;

    const TModelData& type = settings_.CurrentTypeData;
    const std::size_t l1 = type.InitialMark.size();
    const std::size_t l2 = type.SystemName.size();
    const std::size_t countEnd = 13 + l1 + l2;
    if (countEnd > size) {
        return cutOff(0);
    }

    out.OSLanguageMagic = textUpToZero(img, 4);
    if (out.OSLanguageMagic != type.OSLanguageMagic) {
        error("OS言語マジックが一致しませんでした。");
        return false;
    }
    out.HeaderWord = get32(img + 4);

    std::vector<std::uint8_t> mark(img + 8, img + 8 + l1);
    for (auto& b : mark) {
        b = static_cast<std::uint8_t>(~b);
    }
    out.InitialMark = textUpToZero(mark.data(), mark.size());
    if (out.InitialMark != type.InitialMark) {
        error("イニシャルマークが一致しませんでした。");
        return false;
    }
    out.SystemName = textUpToZero(img + 8 + l1, l2);
    if (out.SystemName != type.SystemName) {
        error("システム名が一致しませんでした。");
        return false;
    }
    std::size_t p = 8 + l1 + l2 + 1; // past the zero byte
    out.HeaderByte1 = img[p];
    out.HeaderByte2 = img[p + 1];
    out.OptionCounterCount = get16(img + p + 2);
    const std::size_t n = out.OptionCounterCount;
    if (n == 0) {
        error("オプショナルソフトウェアカウンタ数が不正です。");
        return false;
    }

    p = counterTableStart(countEnd);
    if (p > size || (size - p) / kCounterEntrySize < 3 * n) {
        return cutOff(std::min(p, size));
    }
    out.OptionCounters.assign(n, TOptCount{});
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
        if (img[p] == 0xFF) {
            ++p;
            continue;
        }
        const std::size_t start = p;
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
            dataSize = ((dataSize & 0x7F) << 8) | img[p + 4];
        }
        const std::size_t data = p + 3 + sizeBytes;
        if (size - data < dataSize) {
            return cutOff(start);
        }
        if ((checksum(img + p, data - p, dataSize) & 0xFF) != img[p + 2]) {
            error("パラメータのチェックサムエラーです。\n\nOFFSET=" + hex4(start) + "h");
            offerRawSave(bytes);
            return false;
        }
        TParamRecord record;
        if (reuse < previous.size()) {
            record = std::move(previous[reuse++]);
        }
        record.DataId = get16(img + p);
        record.Data.assign(img + data, img + data + dataSize);
        out.Records.push_back(std::move(record));
        p = data + dataSize;
    }
    out.ImageSize = static_cast<std::int32_t>(std::min<std::size_t>(p, INT32_MAX));
    return true;
}

void TQELParamData::offerRawSave(const std::vector<std::uint8_t>& image) {
    FileDialogRequest request;
    request.title = "受信パラメータファイルの保存";
    request.filter = "Parameter file(*.prm)|*.prm";
    request.defaultExt = "err";
    const std::optional<std::string> path = dialogs_.saveFile(request);
    if (!path) {
        return;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
    std::string reason;
    if (!writeFileAtomically(*path, bytes, &reason)) {
        error(std::string(pickText(settings_.Language, "ファイルを保存できませんでした：\n",
                                   "Could not save the file:\n")) +
              reason);
    }
}

bool TQELParamData::BuildImage() {
    const std::string& lang = settings_.Language;
    if (ImageSize < static_cast<std::int32_t>(kMinImageSize)) {
        error("パラメータデータがありません。");
        return false;
    }
    if (InitialMark.size() + SystemName.size() > kMaxHeaderTexts) {
        error(
            std::string(pickText(lang, "イニシャルマークとシステム名が長すぎます。",
                                 "The initial mark and system name are too long for the header.")));
        return false;
    }
    const auto total = static_cast<std::size_t>(ImageSize);
    const std::size_t n = OptionCounterCount;
    std::size_t needed = kHeaderSize + 3 * n * kCounterEntrySize;
    for (const TParamRecord& r : Records) {
        if (r.Size() > kMaxRecordSize) {
            error(std::string(pickText(lang, "データレコードが大きすぎます。\n\nID=",
                                       "A data record is too large.\n\nID=")) +
                  hex4(r.DataId));
            return false;
        }
        if (!CanStoreId(r.DataId)) {
            // Its first byte would read back as fill.
            error(std::string(pickText(lang, "データIDはFF00以上にできません。\n\nID=",
                                       "Data IDs FF00 and above cannot be stored.\n\nID=")) +
                  hex4(r.DataId));
            return false;
        }
        needed += EncodedRecordSize(r.Size());
    }
    if (needed > total) {
        error(std::string(pickText(lang, "パラメータデータがイメージサイズに収まりません。",
                                   "The parameter data does not fit the image size.")) +
              " (" + std::to_string(needed) + " > " + std::to_string(total) + ")");
        return false;
    }

    std::vector<std::uint8_t> out(total, 0);
    std::uint8_t* p = out.data();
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
        at += 3; // checksum placeholder
        const std::size_t s = r.Size();
        if (s < 128) {
            p[at++] = static_cast<std::uint8_t>(s);
        } else {
            p[at++] = static_cast<std::uint8_t>((s >> 8) | 0x80);
            p[at++] = static_cast<std::uint8_t>(s & 0xFF);
        }
        if (s > 0) {
            std::copy(r.Data.begin(), r.Data.end(), p + at);
        }
        at += s;
        p[start + 2] = static_cast<std::uint8_t>(checksum(p + start, at - start - s, s));
    }
    std::fill(p + at, p + total, std::uint8_t{0xFF});
    Image = std::move(out);
    return true;
}

TParams::iterator TQELParamData::FindRecord(std::string_view hexText) {
    const auto id = static_cast<std::uint16_t>(HexTextToUInt32(hexText) & 0xFFFFu);
    return std::find_if(Records.begin(), Records.end(),
                        [id](const TParamRecord& r) { return r.DataId == id; });
}

TParams::const_iterator TQELParamData::FindRecord(std::string_view hexText) const {
    const auto id = static_cast<std::uint16_t>(HexTextToUInt32(hexText) & 0xFFFFu);
    return std::find_if(Records.begin(), Records.end(),
                        [id](const TParamRecord& r) { return r.DataId == id; });
}

} // namespace qel
