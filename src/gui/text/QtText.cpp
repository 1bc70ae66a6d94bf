#include "gui/text/QtText.h"

#include "core/text/Cp932.h"

namespace qel::text {

QString fromCp932(std::string_view cp932) { return fromUtf8(displayFromCp932(cp932)); }

std::string toCp932(const QString& s) { return cp932FromUtf8Lossy(s.toStdString()); }

} // namespace qel::text
