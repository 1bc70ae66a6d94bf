// qeltool's parameter commands, run as a separate program.

#include "support/ImageFixtures.h"
#include "core/params/QelParamData.h"
#include "core/text/Cp932.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace qel::test {
namespace {

using Json = nlohmann::json;

// Wraps the string in single quotes so the shell passes it as one word. Each embedded quote
// becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (const char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Each test runs the built qeltool as a separate process through the shell. Definition files,
// images and the captured stdout.txt and stderr.txt all live in the folder of the MachineType
// member, which is why paths come from file().
class QeltoolParamsTest : public ::testing::Test {
protected:
    // The outcome of one run: the exit code, or -1 if the process did not exit normally, and the
    // whole captured standard output and error.
    struct Result {
        int code = -1;
        std::string out;
        std::string err;
    };

    // Config.ini with TYPEA and its definition file beside it.
    QeltoolParamsTest() : type("QEL1", "AB", "SYSNAME") {
        // Row 0x0010 has two bytes and range 0 to 100. Row 0x0005 has four bytes and no range. The
        // size-0 row 0x0020 refers to section [S], whose row 1 has one byte and range 0 to 9. The
        // tests expect that sub-row as ID 0x21, described "Head / Sub".
        writeFile(type.dir.file("TYPEA.cfg"), cp932("config:TYPEA\r\n"
                                                    "0x0010,,2,速度,0,100\r\n"
                                                    "0x0005,,4,機種名\r\n"
                                                    "0x0020,S,0,Head\r\n"
                                                    "[S]\r\n"
                                                    "1,,1,Sub,0,9\r\n"));
    }

    std::string file(const std::string& name) const { return type.dir.file(name); }
    std::string ini() const { return file("Config.ini"); }

    // Arguments are pasted into the command unquoted, so callers must pass paths through quoted().
    // Every call overwrites stdout.txt and stderr.txt, which is why both are read into the Result
    // before returning.
    Result run(const std::string& args) const {
        const std::string out = file("stdout.txt");
        const std::string err = file("stderr.txt");
        // Standard input comes from /dev/null, so a command that tried to read input would get end
        // of file instead of waiting.
        const std::string cmd = quoted(QEL_PROGRAM_DIR "/qeltool") + " " + args + " >" +
                                quoted(out) + " 2>" + quoted(err) + " </dev/null";
        // On POSIX, std::system returns a wait status, not the exit code. WIFEXITED and
        // WEXITSTATUS extract the code; a run ended by a signal is reported as -1.
        const int status = std::system(cmd.c_str());
        Result r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readFile(out);
        r.err = readFile(err);
        return r;
    }
    // The trailing space lets the next argument be appended directly.
    std::string typeArgs() const { return "--ini " + quoted(ini()) + " --type TYPEA "; }

    // Records 0x0010 = 012C, 0x0005 = "AB\0C", 0x0021 = 05, with fill between.
    std::string writeImage(const std::string& name, const std::vector<TParamRecord>& list,
                           std::uint16_t n = 3, std::size_t size = 700,
                           const std::string& magic = "QEL1") const {
        // Each record is preceded by two fill bytes, so the reader must skip fill. After the
        // records the image is padded with 0xFF up to size. If the records already exceed size,
        // std::max keeps them whole rather than truncating.
        Bytes image = imageHead(magic, "AB", "SYSNAME", n);
        for (const TParamRecord& r : list) {
            append(image, fill(2));
            append(image, recordBytes(r.DataId, r.Data));
        }
        image.resize(std::max(size, image.size()), 0xFF);
        writeFile(file(name), asString(image));
        return file(name);
    }

    // The machine type whose folder holds every file a test writes. The constructor names TYPEA's
    // magic, initial mark and system name, which writeImage's header repeats.
    MachineType type;
    const std::vector<TParamRecord> records{
        {0x0010, {0x01, 0x2C}}, {0x0005, {0x41, 0x42, 0x00, 0x43}}, {0x0021, {0x05}}};
};

// defs needs only the definition file. The JSON shows IDs in decimal, so 16 is 0x0010.
TEST_F(QeltoolParamsTest, DefsListsDefinitionsInLoadOrder) {
    const Result r = run("defs " + quoted(file("TYPEA.cfg")));
    ASSERT_EQ(r.code, 0) << r.err;
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["model"], "TYPEA");
    ASSERT_EQ(j["definitions"].size(), 4u);
    EXPECT_EQ(j["definitions"][0], (Json{{"id", 16},
                                         {"size", 2},
                                         {"description", "速度"},
                                         {"hasRange", true},
                                         {"min", 0},
                                         {"max", 100}}));
    // The [S] row 1 under 0x0020 becomes a definition of its own, with ID 0x21 and both names
    // joined.
    EXPECT_EQ(j["definitions"][2]["id"], 0x21);
    EXPECT_EQ(j["definitions"][2]["description"], "Head / Sub");
    EXPECT_EQ(j["definitions"][3]["hasRange"], false);

    writeFile(file("bad.cfg"), "config:X\r\n1,,1\r\n");
    const Result bad = run("defs " + quoted(file("bad.cfg")));
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("シンタックスエラー：\n" + file("bad.cfg") + " [2行目]"),
              std::string::npos)
        << bad.err;
    EXPECT_TRUE(bad.out.empty());
}

// The header fields and counter values checked here are the ones imageHead writes. counters has
// one entry per option counter row, here 3, as passed to writeImage.
TEST_F(QeltoolParamsTest, DecodePrintsEveryField) {
    const Result r = run("decode " + typeArgs() + quoted(writeImage("a.prm", records)));
    ASSERT_EQ(r.code, 0) << r.err;
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["OSLanguageMagic"], "QEL1");
    EXPECT_EQ(j["HeaderWord"], 0x01020304);
    EXPECT_EQ(j["InitialMark"], "AB");
    EXPECT_EQ(j["SystemName"], "SYSNAME");
    EXPECT_EQ(j["HeaderByte1"], 0x11);
    EXPECT_EQ(j["HeaderByte2"], 0x22);
    EXPECT_EQ(j["OptionCounterCount"], 3);
    ASSERT_EQ(j["counters"].size(), 3u);
    // Row 2, group 1: code 0x102, as imageHead fills that slot.
    EXPECT_EQ(j["counters"][2][1], (Json{{"code", 0x102}, {"a", 0x10002}, {"b", 0xABCD0001}}));
    EXPECT_EQ(j["records"], (Json::parse(R"([{"id":16,"data":"012C"},{"id":5,"data":"41420043"},
                                            {"id":33,"data":"05"}])")));
    // ImageSize is the padded length of the file (700), not the space the records use.
    EXPECT_EQ(j["ImageSize"], 700);
}

// rebuild drops the fill between records. The expected bytes are the same head followed by the
// records back to back, padded with 0xFF to the original 700 bytes.
TEST_F(QeltoolParamsTest, RebuildPacksTheRecords) {
    const std::string out = file("out.bin");
    const Result r =
        run("rebuild " + typeArgs() + quoted(writeImage("a.prm", records)) + " -o " + quoted(out));
    ASSERT_EQ(r.code, 0) << r.err;
    Bytes want = imageHead("QEL1", "AB", "SYSNAME", 3);
    for (const TParamRecord& rec : records) {
        append(want, recordBytes(rec.DataId, rec.Data));
    }
    want.resize(700, 0xFF);
    EXPECT_EQ(asBytes(readFile(out)), want);
}

TEST_F(QeltoolParamsTest, FailuresPrintTheMessageAndWriteNothing) {
    Bytes damaged = asBytes(readFile(writeImage("d.prm", records)));
    // The head is 320 bytes, and two fill bytes put the first record at 322 = 0x142, the offset
    // rebuild reports. The flipped byte lies two bytes further on.
    damaged[320 + 2 + 2] ^= 0x01; // first record's checksum; it starts at 0x142
    writeFile(file("d.prm"), asString(damaged));
    writeFile(file("keep.bin"), "old");

    // Each failing command must exit 1, print its message, and leave the earlier keep.bin
    // untouched. Array elements in braces are built in order, so the third case writes a.prm
    // before the last two cases, which use it.
    const struct {
        std::string args;
        std::string message;
    } cases[] = {
        {"rebuild " + typeArgs() + quoted(file("d.prm")) + " -o " + quoted(file("keep.bin")),
         "パラメータのチェックサムエラーです。\n\nOFFSET=0142h"},
        {"csv " + typeArgs() + quoted(file("d.prm")) + " -o " + quoted(file("keep.bin")),
         "パラメータのチェックサムエラーです。"},
        {"csv " + typeArgs() + "--cfg " + quoted(file("none.cfg")) + " " +
             quoted(writeImage("a.prm", records)) + " -o " + quoted(file("keep.bin")),
         "ファイルを開けませんでした：\n" + file("none.cfg")},
        {"decode " + typeArgs() + quoted(file("missing.prm")), "missing.prm"},
        {"decode --ini " + quoted(ini()) + " --type TYPEB " + quoted(file("a.prm")), "TYPEB"},
        {"decode --ini " + quoted(file("none.ini")) + " --type TYPEA " + quoted(file("a.prm")),
         "none.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = run(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // This is checked for the decode cases too, even though they name no output file.
        EXPECT_EQ(readFile(file("keep.bin")), "old");
    }
    // Nothing but the named files in the folder: no temporary or raw-bytes copy left.
    for (const auto& entry : std::filesystem::directory_iterator(type.dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "Config.ini" || name == "TYPEA.cfg" || name == "d.prm" ||
                    name == "a.prm" || name == "keep.bin" || name == "stdout.txt" ||
                    name == "stderr.txt")
            << name;
    }
}

// Exit code 2 marks usage errors, apart from the 1 of commands that ran and failed. The list
// covers missing operands or options, a single image for diff, an unknown sort key, and
// --descending in combinations the tool rejects.
TEST_F(QeltoolParamsTest, UsageErrorsExitWithTwo) {
    for (const std::string& args : std::vector<std::string>{
             "decode", "decode --ini x IMAGE", "rebuild " + typeArgs() + "x", "csv " + typeArgs(),
             "diff " + typeArgs() + "a", "defs", "list " + typeArgs(),
             "list " + typeArgs() + "--sort name x", "list " + typeArgs() + "--descending x",
             "csv " + typeArgs() + "--sort image --descending x -o y"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(run(args).code, 2);
    }
}

// The listing is cp932 with CRLF line ends. Each row holds the decimal ID, the size, the data in
// hex, a value and the comment. 0x012C shows as 300, 0x05 as 5, and the text 41 42 00 43 shows as
// AB, ending at the zero byte.
TEST_F(QeltoolParamsTest, CsvListsTheImageInImageOrder) {
    const std::string image = writeImage("a.prm", records);
    const std::string want = cp932("バージョン,\r\n"
                                   "機種名,TYPEA\r\n"
                                   "データID,データサイズ,データ内容,データ値,コメント\r\n"
                                   "16,2,0x012C,300,速度\r\n"
                                   "5,4,0x41420043,AB,機種名\r\n"
                                   "33,1,0x05,5,Head / Sub\r\n");
    Result r = run("csv " + typeArgs() + quoted(image) + " -o " + quoted(file("a.csv")));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readFile(file("a.csv")), want);
    // "-" is standard output.
    r = run("csv " + typeArgs() + quoted(image) + " -o -");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, want);
    EXPECT_FALSE(std::filesystem::exists(file("-")));

    // --cfg replaces the type's definitions. Rows it does not define get an empty comment, while
    // 0x21 takes its description, Other.
    writeFile(file("other.cfg"), "config:OTHER\r\n0x21,,1,Other\r\n");
    r = run("csv " + typeArgs() + "--cfg " + quoted(file("other.cfg")) + " " + quoted(image) +
            " -o " + quoted(file("b.csv")));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(readFile(file("b.csv"))
                  .find("16,2,0x012C,300,\r\n5,4,0x41420043,AB,\r\n33,1,0x05,5,Other\r\n"),
              std::string::npos);
}

// same.prm holds the same header and records but is padded to 900 bytes. It compares equal with
// exit 0, so the padded size is not compared.
TEST_F(QeltoolParamsTest, DiffListsAddedRemovedAndChanged) {
    const std::string a = writeImage("a.prm", records);
    Result same = run("diff " + typeArgs() + quoted(a) + " " +
                      quoted(writeImage("same.prm", records, 3, 900)));
    EXPECT_EQ(same.code, 0) << same.err;
    EXPECT_EQ(Json::parse(same.out), (Json{{"equal", true},
                                           {"header", Json::array()},
                                           {"counters", Json::array()},
                                           {"differences", Json::array()}}));

    // Against a: 0x0010 changes from 300 (outside 0 to 100, so oldInRange is false) to 50, 0x0021
    // is missing, and 0x0030 is new with no definition. The expected entries follow a's record
    // order, with additions after.
    const std::string b = writeImage(
        "b.prm", {{0x0005, {0x41, 0x42, 0x00, 0x43}}, {0x0010, {0x00, 0x32}}, {0x0030, {7}}});
    const Result r = run("diff " + typeArgs() + quoted(a) + " " + quoted(b));
    EXPECT_EQ(r.code, 1) << r.err;
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["equal"], false);
    EXPECT_EQ(j["differences"], Json::parse(R"([
        {"change":"changed","id":16,"rank":0,"description":"速度","old":"012C","oldValue":"300",
         "oldInRange":false,"new":"0032","newValue":"50","newInRange":true},
        {"change":"removed","id":33,"rank":0,"description":"Head / Sub","old":"05",
         "oldValue":"5","oldInRange":true,"new":null,"newValue":null},
        {"change":"added","id":48,"rank":0,"description":"","old":null,"oldValue":null,
         "new":"07","newValue":"7"}])"));

    // One ID twice: the records pair up by their rank among that ID's.
    const std::string twiceA =
        writeImage("twiceA.prm", {{0x0010, {0, 1}}, {0x0021, {1}}, {0x0010, {0, 2}}});
    // twiceA has 0x0010 at ranks 0 and 1. Rank 0 holds 0001 on both sides and is not reported;
    // rank 1 changes from 0002 to 0003. 0x0021 exists only in twiceA, so it is reported as
    // removed.
    const std::string twiceB = writeImage("twiceB.prm", {{0x0010, {0, 1}}, {0x0010, {0, 3}}});
    const Result twice = run("diff " + typeArgs() + quoted(twiceA) + " " + quoted(twiceB));
    EXPECT_EQ(twice.code, 1) << twice.err;
    EXPECT_EQ(Json::parse(twice.out)["differences"], Json::parse(R"([
        {"change":"removed","id":33,"rank":0,"description":"Head / Sub","old":"01",
         "oldValue":"1","oldInRange":true,"new":null,"newValue":null},
        {"change":"changed","id":16,"rank":1,"description":"速度","old":"0002","oldValue":"2",
         "oldInRange":true,"new":"0003","newValue":"3","newInRange":true}])"));
    // once keeps only rank 0 of 0x0010, so rank 1 is reported as removed, and 0x0021 matches.
    const std::string once = writeImage("once.prm", {{0x0010, {0, 1}}, {0x0021, {1}}});
    const Result fewer = run("diff " + typeArgs() + quoted(twiceA) + " " + quoted(once));
    EXPECT_EQ(Json::parse(fewer.out)["differences"], Json::parse(R"([
        {"change":"removed","id":16,"rank":1,"description":"速度","old":"0002","oldValue":"2",
         "oldInRange":true,"new":null,"newValue":null}])"));

    // The text form: the lines of the window's confirmation, in the ini's
    // language.
    const Result text = run("diff --format text " + typeArgs() + quoted(a) + " " + quoted(b));
    // The text form shows IDs as four hex digits and values in decimal. The summary line counts
    // each kind of difference.
    EXPECT_EQ(text.code, 1) << text.err;
    EXPECT_EQ(text.out, "変更 1、追加 1、削除 1\n"
                        "  変更 0010 速度: 300 → 50\n"
                        "  削除 0021 Head / Sub: 5\n"
                        "  追加 0030: 7\n");
}

// An image and its copy with the option counters zeroed (what an import
// from a listing without its base used to make) are not equal.
TEST_F(QeltoolParamsTest, DiffComparesTheHeaderAndTheCounters) {
    const std::string a = writeImage("a.prm", records);
    Bytes zeroed = asBytes(readFile(a));
    // Entries at offsets 32, 64, …, 288 give 9 iterations, one per counter slot (3 rows of 3
    // groups), 32 bytes apart. The first 10 bytes of each slot are zeroed, which clears code, a
    // and b.
    for (std::size_t entry = 32; entry < 32 + 9 * 32; entry += 32) {
        std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(entry),
                  zeroed.begin() + static_cast<std::ptrdiff_t>(entry + 10), 0);
    }
    // The header word occupies bytes 4 to 7 with its low byte last, so setting byte 7 turns
    // 01020304 into 01020305.
    zeroed[7] = 0x05; // header word 01020305
    writeFile(file("zeroed.prm"), asString(zeroed));
    const Result r = run("diff " + typeArgs() + quoted(a) + " " + quoted(file("zeroed.prm")));
    EXPECT_EQ(r.code, 1) << r.err;
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["equal"], false);
    // The records are untouched, so only the header and counter lists may differ.
    EXPECT_EQ(j["differences"], Json::array());
    EXPECT_EQ(j["header"], Json::parse(R"([{"field":"HeaderWord","old":"0x01020304",
                                             "new":"0x01020305"}])"));
    ASSERT_EQ(j["counters"].size(), 9U); // 3 rows of 3 groups
    // counters lists the slots row by row, so index 4 = 1 × 3 + 1 is row 1, group 1. Its old
    // values are code 0x101, a 0x10001 and b 0xABCD0001.
    EXPECT_EQ(j["counters"][4], Json::parse(R"({"row":1,"group":1,
        "old":{"code":257,"a":65537,"b":2882338817},"new":{"code":0,"a":0,"b":0}})"));

    const Result text =
        run("diff --format text " + typeArgs() + quoted(a) + " " + quoted(file("zeroed.prm")));
    EXPECT_EQ(text.code, 1);
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')),
              "変更 0、追加 0、削除 0、ヘッダー 1、カウンタ 9");
    EXPECT_NE(text.out.find("  ヘッダー HeaderWord: 0x01020304 → 0x01020305\n"), std::string::npos);
    EXPECT_NE(text.out.find("  カウンタ 行 2 グループ 2: コード 0x0202 A 131074 B 2882338818 → "
                            "コード 0x0000 A 0 B 0\n"),
              std::string::npos)
        << text.out;
}

// `set`: the records of the decoded output image.
Json recordsOf(const Json& decoded) { return decoded["records"]; }

// IDs in edits are hex. 10=50 stores decimal 50 as 0032. 0x5=XY stores the text padded with zeros
// to the record's 4 bytes. 0021 is absent, so it is appended with the 1-byte size its [S]
// definition gives.
TEST_F(QeltoolParamsTest, SetChangesAndAddsRecords) {
    const std::string image = writeImage("a.prm", {{0x0010, {0x01, 0x2C}}, {0x0005, {0x41, 0x42, 0x00, 0x43}}});
    const std::string out = file("out.bin");
    // A value in its class, a text, and an absent record added at the size
    // its definition gives, by hex.
    Result r = run("set " + typeArgs() + quoted(image) + " 10=50 0x5=XY 0021=0x07 -o " +
                   quoted(out));
    ASSERT_EQ(r.code, 0) << r.err;
    r = run("decode " + typeArgs() + quoted(out));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(recordsOf(Json::parse(r.out)),
              Json::parse(R"([{"id":16,"data":"0032"},{"id":5,"data":"58590000"},
                              {"id":33,"data":"07"}])"));
    // set keeps the base image's size and counter rows; it does not make a new image.
    EXPECT_EQ(Json::parse(r.out)["ImageSize"], 700);
    EXPECT_EQ(Json::parse(r.out)["counters"].size(), 3u);

    // A Japanese text is stored in cp932, as the image's texts are.
    r = run("set " + typeArgs() + quoted(image) + " 5=テス -o " + quoted(out));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(recordsOf(Json::parse(run("decode " + typeArgs() + quoted(out)).out))[1]["data"],
              "83658358");

    // Later edits of the same ID win; hex and value both reach the same bytes.
    r = run("set " + typeArgs() + quoted(image) + " 10=0x0063 10=98 -o " + quoted(out));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(recordsOf(Json::parse(run("decode " + typeArgs() + quoted(out)).out))[0]["data"],
              "0062");
}

// A single bad edit refuses the whole command, even after a valid one such as 10=50. Range
// messages give the value and the bounds in decimal and in hex, at the record's width.
TEST_F(QeltoolParamsTest, SetRefusesAndWritesNothingUnlessEveryEditSucceeds) {
    const std::string image = writeImage("a.prm", records);
    writeFile(file("keep.bin"), "old");
    const struct {
        std::string edits;
        std::string message;
    } cases[] = {
        // Outside the range: ID, value and range named.
        {"10=50 10=200", "ID 0010: 値 200（00C8）は範囲 0 ～ 100 (0000 ～ 0064) の外です"},
        {"21=0x0A", "ID 0021: 値 0x0A（0A）は範囲 0 ～ 9 (00 ～ 09) の外です"},
        {"10=50 21=256", "ID 0021: 値 256 は 1 バイトの符号なし整数に収まりません（0 ～ 255）。"},
        {"10=0x123", "ID 0010: データは 2 バイト（16進数 4 桁）です。入力は 3 桁です。"},
        {"5=ABCDE", "ID 0005: 文字列が長すぎます"},
        {"30=1", "ID 0030: no such record in the image, and no definition gives its size"},
        {"G1=1", "\"G1\": not a data ID"},
        {"10", "\"10\": expected ID=VALUE"},
        // Its first byte would read back as fill: the record would vanish.
        {"FF00=0x01", "ID FF00: FF00 以上のデータIDはイメージに入れられません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edits);
        const Result r =
            run("set " + typeArgs() + quoted(image) + " " + c.edits + " -o " + quoted(file("keep.bin")));
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(readFile(file("keep.bin")), "old");
    }
    // --force writes a value outside the range.
    const Result forced = run("set " + typeArgs() + quoted(image) + " 10=200 --force -o " +
                              quoted(file("keep.bin")));
    ASSERT_EQ(forced.code, 0) << forced.err;
    // 200 is 0x00C8, stored despite the 0 to 100 range.
    EXPECT_EQ(recordsOf(Json::parse(run("decode " + typeArgs() + quoted(file("keep.bin"))).out))[0]
                  ["data"],
              "00C8");
    // With no ID=VALUE given, set reports a usage error.
    EXPECT_EQ(run("set " + typeArgs() + quoted(image) + " -o x").code, 2); // no edit given
}

// Images of every kind the other tests use: in-range and out-of-range rows,
// a text with a zero byte, records without definition, an empty record,
// records of two size bytes and repeated IDs.
const std::vector<std::vector<TParamRecord>> kRoundTripImages{
    {{0x0010, {0x01, 0x2C}}, {0x0005, {0x41, 0x42, 0x00, 0x43}}, {0x0021, {0x05}}},
    {{0x0010, {0x01, 0x2C}},
     {0x0005, {0x41, 0x42, 0x00, 0x43}},
     {0x0021, {0x05}},
     {0x0030, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}},
    {},
    {{0x0034, {0x3F, 0xC0, 0x00, 0x00}},
     {0x0061, {0xFF, 0xFE}},
     {0x0040, {}},
     {0x7FFF, std::vector<std::uint8_t>(300, 0xA5)},
     {0x0010, {0x00, 0x01}},
     {0x0010, {0x00, 0x02}}},
};

// Without --base, import-csv builds a new image of the type: the size of a New image, 5 counter
// rows and the ini's magic. Only the records carry over. The second listing must match the first
// byte for byte, so the round trip is stable. This holds for the empty image too.
TEST_F(QeltoolParamsTest, CsvThenImportCsvGivesTheSameRecords) {
    int n = 0;
    for (const auto& list : kRoundTripImages) {
        // The trace shows the index before the post-increment in the file name advances it.
        SCOPED_TRACE(n);
        const std::string image = writeImage("img" + std::to_string(n++) + ".prm", list);
        Result r = run("csv " + typeArgs() + quoted(image) + " -o " + quoted(file("a.csv")));
        ASSERT_EQ(r.code, 0) << r.err;
        r = run("import-csv " + typeArgs() + quoted(file("a.csv")) + " -o " + quoted(file("b.bin")));
        ASSERT_EQ(r.code, 0) << r.err;
        const Json before = Json::parse(run("decode " + typeArgs() + quoted(image)).out);
        const Json after = Json::parse(run("decode " + typeArgs() + quoted(file("b.bin"))).out);
        EXPECT_EQ(after["records"], before["records"]);
        // A new image of the type, as New makes it.
        EXPECT_EQ(after["ImageSize"], TQELParamData::kNewImageSize);
        EXPECT_EQ(after["OptionCounterCount"], 5);
        EXPECT_EQ(after["OSLanguageMagic"], "QEL1");
        // And its listing is the same listing.
        r = run("csv " + typeArgs() + quoted(file("b.bin")) + " -o " + quoted(file("b.csv")));
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(readFile(file("b.csv")), readFile(file("a.csv")));
    }
}

// `csv`, then `import-csv --base` with the image the listing was made from,
// gives exactly the bytes `rebuild` gives: header, option counters and size
// come from the base. Over every image of these tests, and images of other
// counter counts and sizes (one larger than a New image holds).
TEST_F(QeltoolParamsTest, CsvThenImportCsvOnItsBaseGivesTheRebuiltBytes) {
    // The defaults repeat writeImage's, so n and size need not be given for the common case.
    struct Image {
        std::string name;
        std::vector<TParamRecord> records;
        std::uint16_t n = 3;
        std::size_t size = 700;
    };
    std::vector<Image> images;
    for (std::size_t i = 0; i < kRoundTripImages.size(); ++i) {
        images.push_back({"round" + std::to_string(i), kRoundTripImages[i]});
    }
    images.push_back({"a", records});
    images.push_back({"b", {{0x0005, {0x41, 0x42, 0x00, 0x43}}, {0x0010, {0x00, 0x32}},
                            {0x0030, {7}}}});
    images.push_back({"five counter rows", records, 5, 1024});
    images.push_back({"one counter row", records, 1, 512});
    // A 17000-byte record in an image padded to 20000 bytes: more than a New image holds, so only
    // --base can carry it.
    images.push_back({"large", {{0x0100, Bytes(17000, 0x5A)}, {0x0010, {0, 9}}}, 3, 20000});
    for (const Image& image : images) {
        SCOPED_TRACE(image.name);
        const std::string original =
            writeImage(image.name + ".prm", image.records, image.n, image.size);
        Result r = run("rebuild " + typeArgs() + quoted(original) + " -o " +
                       quoted(file("rebuilt.bin")));
        ASSERT_EQ(r.code, 0) << r.err;
        r = run("csv " + typeArgs() + quoted(original) + " -o " + quoted(file("listing.csv")));
        ASSERT_EQ(r.code, 0) << r.err;
        r = run("import-csv " + typeArgs() + "--base " + quoted(original) + " " +
                quoted(file("listing.csv")) + " -o " + quoted(file("imported.bin")));
        ASSERT_EQ(r.code, 0) << r.err;
        // import-csv on the base must give exactly the bytes rebuild gives for the same original.
        EXPECT_EQ(readFile(file("imported.bin")), readFile(file("rebuilt.bin")));
    }

    // Without the base, the large image's records do not fit a New image:
    // refused, naming the sizes and --base; nothing is written.
    writeFile(file("keep.bin"), "old");
    // listing.csv still holds the large image's listing from the loop's last pass, which is why it
    // overflows a New image.
    const Result refused = run("import-csv " + typeArgs() + quoted(file("listing.csv")) + " -o " +
                               quoted(file("keep.bin")));
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("need 17523 bytes, more than the 16372 bytes of a new image: give "
                               "--base IMAGE"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(readFile(file("keep.bin")), "old");

    // A base of another machine type does not read: refused the same way.
    const std::string other = writeImage("other.prm", records, 3, 700, "ZZZZ");
    const Result wrongBase = run("import-csv " + typeArgs() + "--base " + quoted(other) + " " +
                                 quoted(file("listing.csv")) + " -o " + quoted(file("keep.bin")));
    EXPECT_EQ(wrongBase.code, 1);
    EXPECT_NE(wrongBase.err.find("OS言語マジックが一致しませんでした。"), std::string::npos)
        << wrongBase.err;
    EXPECT_EQ(readFile(file("keep.bin")), "old");
}

TEST_F(QeltoolParamsTest, ATextValueCannotInjectRecordsThroughTheListing) {
    const std::string image = writeImage("a.prm", {{0x0010, {0x01, 0x2C}}, {0x0005, {0, 0, 0, 0}}});
    writeFile(file("keep.bin"), "old");
    // The text edit is quoted as one shell word. Its CR and LF, followed by a row-like tail, would
    // otherwise become a separate listing row.
    Result r = run("set " + typeArgs() + quoted(image) + " " + quoted("5=x\r\n33,1,0x07") + " -o " +
                   quoted(file("keep.bin")));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("ID 0005: 文字列に改行などの制御文字は入れられません。"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(file("keep.bin")), "old");

    // Bytes that spell a line break, given as hex, stay data: the listing
    // keeps one line per record and reads back to the same records.
    r = run("set " + typeArgs() + quoted(image) + " 5=0x0D0A3333 -o " + quoted(file("crlf.bin")));
    ASSERT_EQ(r.code, 0) << r.err;
    r = run("csv " + typeArgs() + quoted(file("crlf.bin")) + " -o " + quoted(file("crlf.csv")));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string listing = readFile(file("crlf.csv"));
    // 3 head lines plus 2 record lines. The value column shows the CR and LF bytes as the two
    // spaces before 33.
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 5) << listing;
    EXPECT_NE(listing.find("\r\n5,4,0x0D0A3333,  33,"), std::string::npos) << listing;
    r = run("import-csv " + typeArgs() + quoted(file("crlf.csv")) + " -o " +
            quoted(file("back.bin")));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(recordsOf(Json::parse(run("decode " + typeArgs() + quoted(file("back.bin"))).out)),
              Json::parse(R"([{"id":16,"data":"012C"},{"id":5,"data":"0D0A3333"}])"));
}

TEST_F(QeltoolParamsTest, ImportCsvReadsThreeFieldsAndRefusesBadRows) {
    const std::string head = cp932("バージョン,V1\r\n機種名,TYPEA\r\n"
                                   "データID,データサイズ,データ内容,データ値,コメント\r\n");
    // An explanation with commas makes extra fields; the value is not read.
    writeFile(file("ok.csv"), head + cp932("16,2,0x0032,999,温度、上限,下限,x\r\n") +
                                  "33,1,0x07\n\r\n5,4,0x41420043,,\r\n");
    Result r = run("import-csv " + typeArgs() + quoted(file("ok.csv")) + " -o " + quoted(file("ok.bin")));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(recordsOf(Json::parse(run("decode " + typeArgs() + quoted(file("ok.bin"))).out)),
              Json::parse(R"([{"id":16,"data":"0032"},{"id":33,"data":"07"},
                              {"id":5,"data":"41420043"}])"));

    writeFile(file("keep.bin"), "old");
    const struct {
        std::string rows;
        std::string message;
    } cases[] = {
        {"16,2,0x0032,50,a\r\n33,1,0x0007,7,b\r\n",
         ":5: ID 33: データは 1 バイト（16進数 2 桁）です。入力は 4 桁です。"},
        {"16,2,0x003,3,a\r\n", ":4: ID 16: データは 2 バイト"},
        {"16,2,0x00G2,,\r\n", ":4: ID 16: 16進数でない文字があります。"},
        {"16,2,0032,50,a\r\n", ":4: the data \"0032\" does not start with 0x"},
        {"0x10,2,0x0032\r\n", ":4: \"0x10\" is not a data ID"},
        {"65536,1,0x00\r\n", ":4: \"65536\" is not a data ID"},
        {"16,-2,0x\r\n", ":4: \"-2\" is not a record size"},
        {"16,2\r\n", ":4: expected ID,size,0xDATA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        writeFile(file("bad.csv"), head + c.rows);
        r = run("import-csv " + typeArgs() + quoted(file("bad.csv")) + " -o " +
                quoted(file("keep.bin")));
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(file("bad.csv") + c.message), std::string::npos) << r.err;
        EXPECT_EQ(readFile(file("keep.bin")), "old");
    }
}

// Four rows: out of range, no range, in range, no definition (10 bytes).
const std::vector<TParamRecord> kListRecords{{0x0010, {0x01, 0x2C}},
                                             {0x0005, {0x41, 0x42, 0x00, 0x43}},
                                             {0x0021, {0x05}},
                                             {0x0030, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}};

// Returns the tags in the order the rows are listed, which is how the sort tests compare orders.
std::vector<int> tagsOf(const Json& list) {
    std::vector<int> tags;
    for (const Json& row : list["rows"]) {
        tags.push_back(row["tag"].get<int>());
    }
    return tags;
}

// tag is the record's index in the image. min and max are hex at the record's width. colour is
// out-of-range for 300 against 0 to 100, in-range for 5 against 0 to 9, and none where no range or
// definition exists.
TEST_F(QeltoolParamsTest, ListShowsTheRowsAsTheEditorDoes) {
    const std::string image = writeImage("a.prm", kListRecords);
    const Result r = run("list " + typeArgs() + quoted(image));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Json::parse(r.out), Json::parse(R"({
        "machineType": "TYPEA", "usedBytes": 545, "imageSize": 700, "rows": [
        {"tag":0,"id":"0010","explanation":"速度","size":2,"data":"012C","min":"0000",
         "max":"0064","colour":"out-of-range"},
        {"tag":1,"id":"0005","explanation":"機種名","size":4,"data":"41420043","min":"","max":"",
         "colour":"none"},
        {"tag":2,"id":"0021","explanation":"Head / Sub","size":1,"data":"05","min":"00",
         "max":"09","colour":"in-range"},
        {"tag":3,"id":"0030","explanation":"","size":10,"data":"00010203040506070809","min":"",
         "max":"","colour":"none"}]})"));

    // Explanations compare as cp932 bytes (Head < 機 8B40 < 速 91AC); sizes as numbers.
    const struct {
        std::string options;
        std::vector<int> tags;
    } orders[] = {
        {"--sort image", {0, 1, 2, 3}},
        {"--sort id", {1, 0, 2, 3}},
        {"--sort id --descending", {3, 2, 0, 1}},
        {"--sort explanation", {3, 2, 1, 0}},
        {"--sort explanation --descending", {0, 1, 2, 3}},
        {"--sort size", {2, 0, 1, 3}},
        {"--sort size --descending", {3, 1, 0, 2}},
    };
    for (const auto& o : orders) {
        SCOPED_TRACE(o.options);
        const Result sorted = run("list " + typeArgs() + o.options + " " + quoted(image));
        ASSERT_EQ(sorted.code, 0) << sorted.err;
        EXPECT_EQ(tagsOf(Json::parse(sorted.out)), o.tags);
    }

    // Without a definition set for the type there is nothing to describe the rows with.
    const Result noCfg =
        run("list " + typeArgs() + "--cfg " + quoted(file("none.cfg")) + " " + quoted(image));
    EXPECT_EQ(noCfg.code, 1);
    EXPECT_NE(noCfg.err.find("ファイルを開けませんでした：\n" + file("none.cfg")),
              std::string::npos)
        << noCfg.err;
}

TEST_F(QeltoolParamsTest, CsvListsTheRowsInTheSortedOrder) {
    const std::string image = writeImage("a.prm", kListRecords);
    // The expected rows in tag order. The 10-byte record without definition has no value and an
    // empty comment.
    const std::string lines[] = {
        cp932("16,2,0x012C,300,速度\r\n"), cp932("5,4,0x41420043,AB,機種名\r\n"),
        "33,1,0x05,5,Head / Sub\r\n", "48,10,0x00010203040506070809,,\r\n"};
    const std::string head = cp932("バージョン,\r\n機種名,TYPEA\r\n"
                                   "データID,データサイズ,データ内容,データ値,コメント\r\n");
    const struct {
        std::string options;
        std::vector<int> order;
    } cases[] = {{"", {0, 1, 2, 3}},
                 {"--sort explanation ", {3, 2, 1, 0}},
                 {"--sort size --descending ", {3, 1, 0, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const Result r =
            run("csv " + typeArgs() + c.options + quoted(image) + " -o " + quoted(file("a.csv")));
        ASSERT_EQ(r.code, 0) << r.err;
        std::string want = head;
        for (const int i : c.order) {
            want += lines[i];
        }
        EXPECT_EQ(readFile(file("a.csv")), want);
    }
}

// --type auto: the machine type recognised in the image's file name, as the
// editor's Open recognises it.
class QeltoolAutoTypeTest : public QeltoolParamsTest {
protected:
    // Runs after the base constructor and replaces its Config.ini with seven types. TYPEA keeps
    // the base's TYPEA.cfg, NOCFG gets no definition file, and BROKEN's size field x does not
    // parse.
    QeltoolAutoTypeTest() {
        // TYPEB's images carry another magic: they read only once TYPEB is chosen.
        const std::string typeJ = cp932("機種Ｊ");
        // The section names go in as bytes. Only the cp932 name 機種Ｊ differs from ASCII, so the
        // file holds cp932 text.
        std::string text = "[InitInfo]\r\nFileName=TYPEA\r\nLanguage=Japanese\r\n";
        for (const std::string& name :
             {std::string("TYPEA"), std::string("TYPEB"), std::string("ABC"), std::string("AB"),
              std::string("NOCFG"), std::string("BROKEN"), typeJ}) {
            text += "[" + name + "]\r\nOSLanguageMagic=" + (name == "TYPEB" ? "QEL2" : "QEL1") +
                    "\r\nInitialMark=AB\r\nSystemName=SYSNAME\r\n";
        }
        writeFile(ini(), text);
        // Each definition file has one 2-byte row 0x0010 named after its type, so the explanation
        // column tells which type was chosen.
        for (const std::string name : {"TYPEB", "ABC", "AB"}) {
            writeFile(file(name + ".cfg"),
                      "config:" + name + "\r\n0x0010,,2," + name + " speed\r\n");
        }
        writeFile(file("機種Ｊ.cfg"), cp932("config:機種Ｊ\r\n0x0010,,2,Ｊ speed\r\n"));
        writeFile(file("BROKEN.cfg"), "config:BROKEN\r\n0x0010,,x,bad\r\n");
    }

    std::string autoArgs() const { return "--ini " + quoted(ini()) + " --type auto "; }

    // `list` of an image of this name (records 0x0010, 0x0005, 0x0021).
    Result list(const std::string& name, const std::string& magic = "QEL1") {
        return run("list " + autoArgs() + quoted(writeImage(name, records, 3, 700, magic)));
    }
};

TEST_F(QeltoolAutoTypeTest, ListTakesTheTypeFromTheFileName) {
    const struct {
        std::string name;
        std::string magic;
        std::string type;
        std::string explanation;
    } cases[] = {
        {"TYPEB_0612.bin", "QEL2", "TYPEB", "TYPEB speed"},
        {"backup.bin", "QEL1", "TYPEA", "速度"},   // no match: the default type
        {"ABC_1.bin", "QEL1", "AB", "AB speed"},   // ABC, then AB: the first in list order
        {"BROKEN_1.bin", "QEL1", "TYPEA", "速度"}, // its file does not load: passed over
        {"TYPEB_BROKEN.bin", "QEL2", "TYPEB", "TYPEB speed"},
        {"機種Ｊ_1.bin", "QEL1", "機種Ｊ", "Ｊ speed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = list(c.name, c.magic);
        ASSERT_EQ(r.code, 0) << r.err;
        const Json j = Json::parse(r.out);
        EXPECT_EQ(j["machineType"], c.type);
        EXPECT_EQ(j["rows"][0]["explanation"], c.explanation);
        // A definition file that does not load says so, and the command goes on.
        EXPECT_EQ(r.err.find("シンタックスエラー") != std::string::npos,
                  c.name.find("BROKEN") != std::string::npos)
            << r.err;
    }

    // A recognised type without a definition file ends the command.
    for (const std::string name : {"NOCFG_1.bin", "TYPEB_NOCFG.bin"}) {
        SCOPED_TRACE(name);
        const Result r = list(name, "QEL2");
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("指定された機種の機種データファイルが開けません。"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(file("NOCFG.cfg")), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

TEST_F(QeltoolAutoTypeTest, DecodeCsvAndRebuildUseTheRecognisedType) {
    // The QEL2 magic reads only as TYPEB, so each command below succeeds only if TYPEB was
    // recognised from the file name.
    const std::string image = writeImage("TYPEB_0612.bin", records, 3, 700, "QEL2");

    Result r = run("decode " + autoArgs() + quoted(image));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Json::parse(r.out)["machineType"], "TYPEB");
    EXPECT_EQ(Json::parse(r.out)["OSLanguageMagic"], "QEL2");

    r = run("csv " + autoArgs() + quoted(image) + " -o " + quoted(file("b.csv")));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string head = cp932("バージョン,\r\n機種名,TYPEB\r\n");
    EXPECT_EQ(readFile(file("b.csv")).substr(0, head.size()), head);
    EXPECT_NE(readFile(file("b.csv")).find("16,2,0x012C,300,TYPEB speed\r\n"), std::string::npos);

    r = run("rebuild " + autoArgs() + quoted(image) + " -o " + quoted(file("b.bin")));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readFile(file("b.bin")).substr(0, 4), "QEL2");

    // The output name starts with TYPEB_, so the decode below can recognise its type again with
    // --type auto.
    r = run("set " + autoArgs() + quoted(image) + " 10=7 -o " + quoted(file("TYPEB_c.bin")));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readFile(file("TYPEB_c.bin")).substr(0, 4), "QEL2");
    EXPECT_EQ(Json::parse(run("decode " + autoArgs() + quoted(file("TYPEB_c.bin"))).out)["records"][0]
                  ["data"],
              "0007");

    // The explicit type still reads only its own images.
    r = run("decode --ini " + quoted(ini()) + " --type TYPEA " + quoted(image));
    EXPECT_EQ(r.code, 1);
}

} // namespace
} // namespace qel::test
