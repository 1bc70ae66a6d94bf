#pragma once
// Qt side of the text module: cp932 data texts and UTF-8 display texts to
// QString and back, and file-system paths between QString and the platform's
// own form (std::filesystem::path).

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace qel::text {

QString fromCp932(std::string_view cp932);   // invalid bytes show as U+FFFD
std::string toCp932(const QString& s);        // unmappable characters become '?'
inline QString fromUtf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string toUtf8(const QString& s) { return s.toStdString(); }

// A path from a dialog or Qt's own path functions, and back: the system's
// bytes (QFile's encoding) on Linux, UTF-16 on Windows; nothing is lost.
std::filesystem::path toPath(const QString& path);
QString fromPath(const std::filesystem::path& path);

} // namespace qel::text
