/*
 * Converts between QString and the program's cp932 data texts, always by way of UTF-8, and chooses
 * each platform's own path form.
 */
#include "gui/text/QtText.h"

#include "core/text/Cp932.h"

#include <QFile>

namespace qel::text {

QString fromCp932(std::string_view cp932) { return fromUtf8(displayFromCp932(cp932)); }

std::string toCp932(const QString& s) { return cp932FromUtf8Lossy(s.toStdString()); }

std::filesystem::path toPath(const QString& path) {
#ifdef _WIN32
    // Windows paths go through UTF-16, so no character is lost.
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString fromPath(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

} // namespace qel::text
