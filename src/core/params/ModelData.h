#pragma once
// The three values that tell one machine type's parameter images apart, as a
// machine-type section of Config.ini gives them (cp932 texts). An image is
// checked against them when it is read, and a new image takes them.

#include <string>

namespace qel {

struct TModelData {
    std::string OSLanguageMagic;
    std::string InitialMark;
    std::string SystemName;
    friend bool operator==(const TModelData&, const TModelData&) = default;
};

} // namespace qel
