// Not a test: writes the parameter fixtures of QeltoolParamsTest into a
// folder, so scripts/test_windows.sh can run the Linux and the Windows
// qeltool on the same files and compare their outputs byte for byte.
//   qeltool_fixtures FOLDER

#include "support/ImageFixtures.h"
#include "core/params/QelParamData.h"
#include "core/text/Cp932.h"

#include <cstdio>
#include <filesystem>

namespace {

using namespace qel;
using namespace qel::test;

// As QeltoolParamsTest::writeImage: the records with fill between.
void writeImage(const std::filesystem::path& file, const std::vector<TParamRecord>& list,
                std::size_t size = 700, const TModelData& type = {"QEL1", "AB", "SYSNAME"}) {
    Bytes image = imageHead(type.OSLanguageMagic, type.InitialMark, type.SystemName, 3);
    for (const TParamRecord& r : list) {
        append(image, fill(2));
        append(image, recordBytes(r.DataId, r.Data));
    }
    image.resize(std::max(size, image.size()), 0xFF);
    writeFile(file.string(), asString(image));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qeltool_fixtures FOLDER\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const auto file = [&](const char* name) { return (dir / name).string(); };
    writeFile(file("Config.ini"), "[InitInfo]\r\nFileName=TYPEA\r\nLanguage=Japanese\r\n"
                                  "[TYPEA]\r\nOSLanguageMagic=QEL1\r\nInitialMark=AB\r\n"
                                  "SystemName=SYSNAME\r\n");
    writeFile(file("TYPEA.cfg"), cp932("config:TYPEA\r\n"
                                       "0x0010,,2,速度,0,100\r\n"
                                       "0x0005,,4,機種名\r\n"
                                       "0x0020,S,0,Head\r\n"
                                       "[S]\r\n"
                                       "1,,1,Sub,0,9\r\n"));
    writeFile(file("other.cfg"), "config:OTHER\r\n0x21,,1,Other\r\n");
    writeFile(file("bad.cfg"), "config:X\r\n1,,1\r\n");
    const std::vector<TParamRecord> records{
        {0x0010, {0x01, 0x2C}}, {0x0005, {0x41, 0x42, 0x00, 0x43}}, {0x0021, {0x05}}};
    writeImage(dir / "a.prm", records);
    writeImage(dir / "same.prm", records, 900);
    writeImage(dir / "b.prm",
               {{0x0005, {0x41, 0x42, 0x00, 0x43}}, {0x0010, {0x00, 0x32}}, {0x0030, {7}}});
    Bytes damaged = asBytes(readFile(file("a.prm")));
    damaged[320 + 2 + 2] ^= 0x01; // first record's checksum
    writeFile(file("d.prm"), asString(damaged));

    // Machine types with Japanese names, in a folder with a Japanese name:
    // names the system's ANSI code page may lack on Windows. The default
    // type reads neither image, so only the type recognised in the file
    // name (--type auto) or named on the command line decodes them.
    const std::filesystem::path jp = dir / std::filesystem::path("日本語フォルダ");
    std::filesystem::create_directories(jp);
    const auto jpFile = [&](const char* name) { return (jp / name).string(); };
    writeFile(jpFile("Config.ini"), cp932("[InitInfo]\r\nFileName=TYPEA\r\nLanguage=Japanese\r\n"
                                          "[TYPEA]\r\nOSLanguageMagic=QEL1\r\nInitialMark=AB\r\n"
                                          "SystemName=SYSNAME\r\n"
                                          "[機種]\r\nOSLanguageMagic=KS1\r\nInitialMark=KM\r\n"
                                          "SystemName=KISHU\r\n"
                                          "[ＱＬ型]\r\nOSLanguageMagic=QL2\r\nInitialMark=QM\r\n"
                                          "SystemName=QLSYS\r\n"));
    writeFile(jpFile("機種.cfg"), cp932("config:機種\r\n0x0010,,2,速度,0,100\r\n"));
    writeFile(jpFile("ＱＬ型.cfg"), cp932("config:ＱＬ型\r\n0x0010,,2,幅,-5,5\r\n"));
    writeImage(jp / std::filesystem::path("機種_1.prm"), records, 700, {"KS1", "KM", "KISHU"});
    writeImage(jp / std::filesystem::path("ＱＬ型_2.prm"), records, 700, {"QL2", "QM", "QLSYS"});
    return 0;
}
