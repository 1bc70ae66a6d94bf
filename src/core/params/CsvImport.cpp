/*
 * Builds a parameter image from a CSV listing. NewImage(type) first sets up a fresh image, a
 * non-null base then overrides its header fields, counter table and ImageSize, and ReadCsvRecords
 * adds the listing's records.
 */
#include "core/params/CsvImport.h"

namespace qel {

bool ImageFromCsv(std::string_view listing, const TQELParamData* base, const TModelData& type,
                  std::string_view language, TQELParamData& out, CsvReadError& error) {
    // This runs even when a base is given, so every field not copied below keeps its new-image
    // value.
    out.NewImage(type);
    if (base != nullptr) {
        out.ImageSize = base->ImageSize;
        out.OSLanguageMagic = base->OSLanguageMagic;
        out.HeaderWord = base->HeaderWord;
        out.InitialMark = base->InitialMark;
        out.SystemName = base->SystemName;
        out.HeaderByte1 = base->HeaderByte1;
        out.HeaderByte2 = base->HeaderByte2;
        out.OptionCounterCount = base->OptionCounterCount;
        out.OptionCounters = base->OptionCounters;
        out.FirmVersion = base->FirmVersion;
    }
    return ReadCsvRecords(listing, language, out.Records, error);
}

} // namespace qel
