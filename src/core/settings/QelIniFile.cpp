#include "core/settings/QelIniFile.h"

#include "core/settings/Password.h"
#include "core/text/Cp932.h"

#include <algorithm>

namespace qel {
namespace {

constexpr const char* kInitInfo = "InitInfo";
constexpr const char* kWindow = "Window";

bool sameNameNoCase(const std::string& a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

void removeFirstNoCase(std::vector<std::string>& names, std::string_view name) {
    auto it = std::find_if(names.begin(), names.end(),
                           [&](const std::string& n) { return sameNameNoCase(n, name); });
    if (it != names.end()) {
        names.erase(it);
    }
}

// A cp932 name holding '/', '\\' or "..": as part of a file name it could
// lead to another folder. The second byte of a double-byte character may be
// 0x5C without being a '\\'.
bool holdsPathParts(std::string_view name) {
    if (name.find("..") != std::string_view::npos) {
        return true;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
            ++i;
        } else if (c == '/' || c == '\\') {
            return true;
        }
    }
    return false;
}

std::string orIfEmpty(std::string value, const char* replacement) {
    return value.empty() ? std::string(replacement) : std::move(value);
}

} // namespace

TQELIniFile::TQELIniFile(const std::filesystem::path& path) : ini_(path) {
    std::vector<std::string> sections = ini_.sectionNames();

    FileName = ini_.readString(kInitInfo, "FileName", "");
    Port = ini_.readString(kInitInfo, "Port", "COM1");
    BaudRate = ini_.readInt(kInitInfo, "BaudRate", 57600);
    Parity = ini_.readInt(kInitInfo, "Parity", 0);
    Timeout = ini_.readInt(kInitInfo, "Timeout", 1000);
    Secret = ini_.readString(kInitInfo, "Secret", "");

    // A password typed in plain text is taken over in scrambled form and its
    // plain key removed from the file at once.
    const std::string plain = ini_.readString(kInitInfo, "SetPassword", "");
    if (!plain.empty()) {
        Secret = ScramblePassword(plain);
        ini_.deleteKey(kInitInfo, "SetPassword");
        ini_.write(kInitInfo, "Secret", Secret);
        std::string error;
        if (!ini_.flush(&error)) {
            Warnings.push_back({"Config.ini に書き込めません。\n" + error, "初期化エラー"});
        }
    }
    removeFirstNoCase(sections, kInitInfo);

    Language = orIfEmpty(ini_.readString(kInitInfo, "Language", ""), "Japanese");
    BlockNum = orIfEmpty(ini_.readString(kInitInfo, "BlockNum", ""), "1");
    IpAddress = orIfEmpty(ini_.readString(kInitInfo, "IpAddress", ""), "192.168.1.253");
    FIFileName = orIfEmpty(ini_.readString(kInitInfo, "FIFileName", ""), "engine.jfl");
    FIPass = ini_.readString(kInitInfo, "FIPass", "");
    SIFileName = orIfEmpty(ini_.readString(kInitInfo, "SIFileName", ""), "miscctl.mfl");
    SIPass = ini_.readString(kInitInfo, "SIPass", "");
    PRFileName = orIfEmpty(ini_.readString(kInitInfo, "PRFileName", ""), "*.prm");
    PRPass = ini_.readString(kInitInfo, "PRPass", "");
    PSFileName = orIfEmpty(ini_.readString(kInitInfo, "PSFileName", ""), "*.prm");
    PSPass = ini_.readString(kInitInfo, "PSPass", "");

    Top = ini_.readInt(kWindow, "Top", -1);
    Left = ini_.readInt(kWindow, "Left", -1);
    Width = ini_.readInt(kWindow, "Width", -1);
    Height = ini_.readInt(kWindow, "Height", -1);
    State = static_cast<std::uint8_t>(ini_.readInt(kWindow, "State", 0));
    ColSize = ini_.readString(kWindow, "ColSize", "");
    SortState = ini_.readInt(kWindow, "SortState", 2);
    ColumnToSort = ini_.readInt(kWindow, "ColumnToSort", 0);
    ShowEditor = ini_.readInt(kWindow, "ShowEditor", 0) != 0;
    removeFirstNoCase(sections, kWindow);

    for (const std::string& name : sections) {
        TModelData data{ini_.readString(name, "OSLanguageMagic", ""),
                        ini_.readString(name, "InitialMark", ""),
                        ini_.readString(name, "SystemName", "")};
        // The name is also a file name (NAME.cfg beside Config.ini): one
        // that could reach another folder is no machine type.
        const bool pathLike = holdsPathParts(name);
        if (data.OSLanguageMagic.empty() || data.InitialMark.empty() || data.SystemName.empty() ||
            pathLike) {
            Warnings.push_back(
                {"機種セクション[" + text::displayFromCp932(name) + "]が正しくありません。\n",
                 "初期化エラー"});
            continue;
        }
        TypeNames.push_back(name);
        TypeTable[name] = data;
    }

    CurrentType = FileName;
    if (auto it = TypeTable.find(FileName); it != TypeTable.end()) {
        CurrentTypeData = it->second;
    }
    loaded_ = generalEntries();
}

std::vector<TQELIniFile::Entry> TQELIniFile::generalEntries() const {
    const auto num = [](std::int32_t v) { return std::to_string(v); };
    return {
        {kInitInfo, "FileName", FileName},
        {kInitInfo, "Port", Port},
        {kInitInfo, "BaudRate", num(BaudRate)},
        {kInitInfo, "Parity", num(Parity)},
        {kInitInfo, "Timeout", num(Timeout)},
        {kInitInfo, "Secret", Secret},
        {kInitInfo, "Language", Language},
        {kInitInfo, "BlockNum", BlockNum},
        {kInitInfo, "IpAddress", IpAddress},
        {kInitInfo, "FIFileName", FIFileName},
        {kInitInfo, "FIPass", FIPass},
        {kInitInfo, "SIFileName", SIFileName},
        {kInitInfo, "SIPass", SIPass},
        {kInitInfo, "PRFileName", PRFileName},
        {kInitInfo, "PRPass", PRPass},
        {kInitInfo, "PSFileName", PSFileName},
        {kInitInfo, "PSPass", PSPass},
        {kWindow, "Top", num(Top)},
        {kWindow, "Left", num(Left)},
        {kWindow, "Width", num(Width)},
        {kWindow, "Height", num(Height)},
        {kWindow, "State", num(State)},
        {kWindow, "ColSize", ColSize},
        {kWindow, "SortState", num(SortState)},
        {kWindow, "ColumnToSort", num(ColumnToSort)},
        {kWindow, "ShowEditor", num(ShowEditor ? 1 : 0), false},
    };
}

bool TQELIniFile::Save(std::string* error) {
    if (ReadOnly) {
        return true;
    }
    // The file as it is now: another program may have changed it since it
    // was read. A key is written when this run changed its value or the file
    // lacks it; a key the run left alone keeps whatever the file holds now.
    // ShowEditor, which files of earlier versions lack, is written only when
    // this run changed it: a file without it keeps showing the plain window.
    (void)ini_.reload(nullptr);
    std::vector<Entry> now = generalEntries();
    for (std::size_t i = 0; i < now.size(); ++i) {
        const Entry& e = now[i];
        if (e.value != loaded_[i].value || (e.writtenWhenMissing && !ini_.read(e.section, e.key))) {
            ini_.write(e.section, e.key, e.value);
        }
    }
    if (!ini_.flush(error)) {
        return false;
    }
    loaded_ = std::move(now);
    return true;
}

} // namespace qel
