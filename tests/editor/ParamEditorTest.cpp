// The editor's commands without a window: a fake view records what the
// window would show, scripted dialogs answer the questions and a fake host
// stands in for the progress dialog.

#include "core/editor/ParamEditor.h"

#include "support/ImageFixtures.h"
#include "core/net/TransferCodes.h"
#include "core/params/QelFormatData.h"
#include "core/params/QelParamData.h"
#include "core/settings/QelIniFile.h"
#include "support/ScriptedDialogs.h"
#include "core/text/Cp932.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>

namespace qel::test {
namespace {

class FakeView : public EditorView {
public:
    void RowsReset() override { ++resets; }
    void SetStatusText(int panel, const std::string& utf8) override { status[panel] = utf8; }
    void SetTitle(const std::string& utf8) override { title = utf8; }
    void SetImageCommandsEnabled(bool on) override { enabled = on; }
    void SetEditCommandsEnabled(bool edit, bool add) override {
        editEnabled = edit;
        addEnabled = add;
    }
    void SetMachineTypeEntries(const std::vector<std::string>& names) override { entries = names; }
    void SelectMachineType(int index) override { selected = index; }
    void FocusList() override { ++focused; }
    void ShowRow(std::size_t row) override { shown = row; }
    void ShowCommType(std::int32_t type) override { commType = type; }
    std::optional<std::vector<std::uint8_t>> EditRecord(const RecordEditRequest& r) override {
        requests.push_back(r);
        if (edits.empty()) {
            return std::nullopt;
        }
        auto answer = edits.front();
        edits.pop_front();
        return answer;
    }
    std::vector<std::size_t> PickDefinitions(const std::vector<TFormat>& choices) override {
        pickLists.push_back(choices);
        if (!picks.empty()) {
            return picks;
        }
        return pick ? std::vector<std::size_t>{*pick} : std::vector<std::size_t>{};
    }
    // A minimal undo stack over the editor's changes.
    void ChangeMade(std::shared_ptr<const RecordsChange> change) override {
        history.resize(done);
        history.push_back(std::move(change));
        ++done;
    }
    void ChangesCleared() override {
        history.clear();
        done = 0;
    }
    void undo(TParamEditor& editor) {
        ASSERT_GT(done, 0u);
        editor.UndoChange(*history[--done]);
    }
    void redo(TParamEditor& editor) {
        ASSERT_LT(done, history.size());
        editor.RedoChange(*history[done++]);
    }

    int resets = 0;
    std::map<int, std::string> status;
    std::string title;
    bool enabled = true;
    bool editEnabled = true;
    bool addEnabled = true;
    std::vector<std::string> entries;
    int selected = -2;
    int focused = 0;
    std::optional<std::size_t> shown;
    std::int32_t commType = -1;
    std::vector<RecordEditRequest> requests;
    std::deque<std::optional<std::vector<std::uint8_t>>> edits;
    std::vector<std::vector<TFormat>> pickLists;
    std::optional<std::size_t> pick; // one record picked
    std::vector<std::size_t> picks;  // several (taken first when set)
    std::vector<std::shared_ptr<const RecordsChange>> history;
    std::size_t done = 0;
};

// Stands in for the progress dialog: records each job and answers with
// `transfer` (cancelled when none is set).
class FakeHost : public LanHost {
public:
    void FlushArpCache() override { ++flushes; }
    TransferResult RunTransfer(TransferJob job) override {
        titles.push_back(job.Title);
        modes.push_back(job.Kind);
        jobs.push_back(job);
        return transfer ? transfer(job) : TransferResult{kStateCancelled, {}};
    }
    std::function<TransferResult(const TransferJob&)> transfer;
    std::vector<TransferJob> jobs;
    std::vector<std::string> titles;
    std::vector<std::int32_t> modes;
    int flushes = 0;
};

const char* const kConfig = "[InitInfo]\r\nFileName=TYPEA\r\nPRFileName=params.prm\r\n"
                            "PSFileName=upload.prm\r\n"
                            "[TYPEB]\r\nOSLanguageMagic=QEL1\r\nInitialMark=AB\r\nSystemName=SYSNAME\r\n"
                            "[TYPEA]\r\nOSLanguageMagic=QEL1\r\nInitialMark=AB\r\nSystemName=SYSNAME\r\n";

// An editor over a program folder with the machine types TYPEA (default)
// and TYPEB, both reading the same images.
struct EditorRig {
    explicit EditorRig(const std::string& config = kConfig) {
        writeFile(dir.file("Config.ini"), config);
        writeFile(dir.file("TYPEA.cfg"),
                  "config:TYPEA\r\n0x10,,2,Speed,0,100\r\n0x20,,1,alpha\r\n0xFF00,,1,fill\r\n");
        writeFile(dir.file("TYPEB.cfg"), "config:TYPEB\r\n0x10,,2,Speed B,0,1000\r\n");
        settings = std::make_unique<TQELIniFile>(dir.file("Config.ini"));
        editor = std::make_unique<TParamEditor>(EditorSettingsFrom(*settings), dialogs, view,
                                                host, ProgramFolders{dir.path(), {}, true});
        widths = editor->StartDefinitions();
        editor->StartStatus();
    }
    // The editor's own image and definitions.
    [[nodiscard]] const TQELParamData& data() const { return editor->Image(); }
    [[nodiscard]] const TQELFormatData* formats() const { return editor->Definitions(); }

    // An image of the test machine type with these records.
    static Bytes image(const std::vector<TParamRecord>& records, std::size_t size = 1024) {
        Bytes b = imageHead("QEL1", "AB", "SYSNAME", 5);
        for (const TParamRecord& r : records) {
            append(b, recordBytes(r.DataId, r.Data));
        }
        b.resize(size, 0xFF);
        return b;
    }
    std::string put(const std::string& name, const Bytes& bytes) const {
        const std::string path = dir.file(name);
        writeFile(path, asString(bytes));
        return path;
    }
    void open(const std::filesystem::path& path) {
        dialogs.files.push_back(path);
        editor->Open();
    }
    // The host acts as a printer holding `held`: reads give it, writes
    // replace it unless `applies` is false.
    void actAsPrinter(Bytes& held, bool applies = true) {
        host.transfer = [&held, applies](const TransferJob& job) {
            if (DirectionOfKind(job.Kind) == TransferDirection::Read) {
                return TransferResult{kStateCompleted, held};
            }
            if (applies) {
                held = job.Bytes;
            }
            return TransferResult{kStateCompleted, {}};
        };
    }
    std::vector<std::string> rowIds() const {
        std::vector<std::string> ids;
        for (std::size_t row = 0; row < editor->List().Size(); ++row) {
            ids.push_back(editor->Row(row).Texts.DataId);
        }
        return ids;
    }

    TempDir dir;
    std::unique_ptr<TQELIniFile> settings;
    ScriptedDialogs dialogs;
    FakeView view;
    FakeHost host;
    std::unique_ptr<TParamEditor> editor;
    std::array<int, kColumnCount> widths{};
};

const std::filesystem::path kNewTail = NewFileTail();

TEST(ParamEditor, StartUpLoadsTheDefaultTypeAndDisablesTheImageCommands) {
    EditorRig rig("[InitInfo]\r\nFileName=TYPEA\r\n[Window]\r\nSortState=7\r\nColumnToSort=9\r\n"
                  "ColSize=1,2,3\r\n[TYPEB]\r\nOSLanguageMagic=Q\r\nInitialMark=M\r\n"
                  "SystemName=S\r\n[TYPEA]\r\nOSLanguageMagic=Q\r\nInitialMark=M\r\nSystemName=S\r\n");
    EXPECT_TRUE(rig.dialogs.messages.empty());
    ASSERT_NE(rig.formats(), nullptr);
    EXPECT_EQ(rig.formats()->ModelName, "TYPEA");
    EXPECT_EQ(rig.view.entries, (std::vector<std::string>{"TYPEA", "TYPEB"}));
    EXPECT_EQ(rig.view.selected, 0);
    // Values out of range fall back to the defaults.
    EXPECT_EQ(rig.editor->List().SortState(), kSortImageOrder);
    EXPECT_EQ(rig.editor->List().ColumnToSort(), kColumnDataId);
    EXPECT_EQ(rig.widths, TParamEditor::kDesignColumnWidths);
    EXPECT_EQ(rig.view.status[0], "データサイズ： ");
    EXPECT_EQ(rig.view.status[1], "ファームバージョン： ");
    EXPECT_EQ(rig.view.status[2], "");
    EXPECT_EQ(rig.view.status[3], "通信設定： シリアル");
    EXPECT_FALSE(rig.view.enabled);
    EXPECT_TRUE(rig.editor->File().Tail().empty());

    const EditorListState state = rig.editor->StoreState({70, 200, 40, 100, 30, 30});
    EXPECT_EQ(state.ColSize, "70,200,40,100,30,30");
    EXPECT_EQ(state.SortState, kSortImageOrder);
    TQELIniFile& settings = *rig.settings;
    StoreEditorListState(state, settings);
    EXPECT_EQ(settings.ColSize, "70,200,40,100,30,30");
}

TEST(ParamEditor, NewShowsAnEmptyImageAndAsksOnlyWhenOneExists) {
    EditorRig rig;
    rig.editor->NewImage();
    EXPECT_TRUE(rig.dialogs.messages.empty());
    EXPECT_TRUE(rig.editor->List().Empty());
    EXPECT_EQ(rig.view.status[0], "データサイズ： 512 / 16372 bytes");
    EXPECT_TRUE(rig.view.enabled);
    EXPECT_EQ(rig.editor->File().Tail(), kNewTail);
    EXPECT_FALSE(rig.editor->File().HasFileName());
    EXPECT_EQ(rig.view.title, "QEL - TYPEA_新規.bin");

    // After an Open, New asks; Cancel keeps the list and the title.
    const std::string path = rig.put("TYPEA_0612.bin", EditorRig::image({{0x10, {0, 50}}}));
    rig.open(path);
    ASSERT_EQ(rig.editor->List().Size(), 1u);
    const std::string title = rig.view.title;
    rig.dialogs.answers.push_back(Answer::Cancel);
    rig.editor->NewImage();
    ASSERT_EQ(rig.dialogs.messages.size(), 2u); // the open question, then this one
    EXPECT_EQ(rig.dialogs.messages.back().text,
              "現在リスト上に機械パラメータがある場合、消去されます。\n新規作成してもよろしいですか？");
    EXPECT_EQ(rig.dialogs.messages.back().caption, "新規作成");
    EXPECT_EQ(rig.editor->List().Size(), 1u);
    EXPECT_EQ(rig.view.title, title);
}

// An image named on the command line is read while the window is built,
// decoded with the start type's header values; the editor shows it as Open
// would, and reads it again when it was decoded with other values.
TEST(ParamEditor, APreparedImageOpensAsOpenWould) {
    const Bytes bytes = EditorRig::image({{0x10, {0, 50}}, {0x20, {7}}});
    {
        EditorRig rig;
        const TModelData start = StartTypeData(EditorSettingsFrom(*rig.settings));
        EXPECT_EQ(start, rig.editor->CurrentTypeData());
        const std::string path = rig.put("TYPEA_p.bin", bytes);
        rig.editor->OpenPrepared(PrepareImage(path, start, rig.editor->Language()));
        EXPECT_TRUE(rig.dialogs.messages.empty());
        EXPECT_EQ(rig.rowIds(), (std::vector<std::string>{"0010", "0020"}));
        EXPECT_EQ(rig.view.title, "QEL - " + text::displayPath(path));
        EXPECT_EQ(rig.data().Image, bytes);
    }
    {
        // Decoded with header values the image does not carry: read again
        // with the editor's, not refused.
        EditorRig rig;
        const std::string path = rig.put("TYPEA_q.bin", bytes);
        PreparedImage prepared =
            PrepareImage(path, TModelData{"ZZZZ", "Q", "R"}, rig.editor->Language());
        ASSERT_FALSE(prepared.Parsed.Ok());
        rig.editor->OpenPrepared(std::move(prepared));
        EXPECT_TRUE(rig.dialogs.messages.empty());
        EXPECT_EQ(rig.rowIds(), (std::vector<std::string>{"0010", "0020"}));
    }
    {
        // A file that cannot be read: Open's message, nothing shown.
        EditorRig rig;
        const std::string path = rig.dir.file("TYPEA_missing.bin");
        rig.editor->OpenPrepared(
            PrepareImage(path, rig.editor->CurrentTypeData(), rig.editor->Language()));
        ASSERT_EQ(rig.dialogs.messages.size(), 1u);
        EXPECT_EQ(rig.dialogs.messages[0].caption, "ファイルエラー");
        EXPECT_EQ(rig.dialogs.messages[0].text.rfind(
                      "ファイルを開けませんでした。\n" + text::displayPath(path) + "\n", 0),
                  0u);
        EXPECT_TRUE(rig.editor->List().Empty());
        EXPECT_FALSE(rig.editor->File().HasImage());
    }
}

TEST(ParamEditor, OpenDetectsTheTypeCutsThePrefixAndSetsTheTitle) {
    struct Case {
        const char* file;
        const char* type;
        const char* tail;
        const char* titleName;
    };
    const Case cases[] = {
        {"TYPEB_0612.bin", "TYPEB", "_0612.bin", "TYPEB_0612.bin"},
        {"backup.bin", "TYPEA", "backup.bin", "TYPEAbackup.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EditorRig rig;
        const std::string path = rig.put(c.file, EditorRig::image({{0x10, {0x01, 0x2C}}}));
        rig.open(path);
        EXPECT_EQ(rig.editor->CurrentType(), c.type);
        EXPECT_EQ(rig.editor->ComboText(), c.type);
        EXPECT_EQ(rig.editor->File().Tail(), c.tail);
        EXPECT_TRUE(rig.editor->File().HasFileName());
        EXPECT_EQ(rig.view.title, "QEL - " + text::displayPath(rig.dir.path() / c.titleName));
        EXPECT_TRUE(rig.view.enabled);
        ASSERT_EQ(rig.editor->List().Size(), 1u);
        EXPECT_EQ(rig.editor->Row(0).Texts.Description,
                  std::string(c.type) == "TYPEB" ? "Speed B" : "Speed");
        // The open dialog offers binary images and received parameter files,
        // and starts nowhere in particular.
        ASSERT_EQ(rig.dialogs.fileRequests.size(), 1u);
        EXPECT_EQ(rig.dialogs.fileRequests[0].request.filter,
                  "バイナリファイル(*.bin)|*.bin|Parameter file(*.prm)|*.prm|"
                  "すべてのファイル(*.*)|*.*");
        EXPECT_EQ(rig.dialogs.fileRequests[0].request.defaultExt, "bin");

        // Save writes the composed name in the file's folder, without a dialog.
        rig.editor->Save();
        EXPECT_EQ(rig.dialogs.fileRequests.size(), 1u);
        EXPECT_EQ(asBytes(readFile(rig.dir.file(c.titleName))),
                  EditorRig::image({{0x10, {0x01, 0x2C}}}));
    }
}

TEST(ParamEditor, FailedOpenChangesNothing) {
    EditorRig rig;
    const std::string good = rig.put("TYPEA_1.bin", EditorRig::image({{0x10, {0, 50}}}));
    rig.open(good);
    const std::string title = rig.view.title;
    const Bytes before = rig.data().Image;

    // A broken image: the parse reports it, and list, image, title and type stay.
    Bytes broken = EditorRig::image({{0x10, {0, 1}}});
    broken[0] = 'X';
    rig.open(rig.put("TYPEB_broken.bin", broken));
    EXPECT_EQ(rig.dialogs.messages.back().text, "OS言語マジックが一致しませんでした。");
    EXPECT_EQ(rig.view.title, title);
    EXPECT_EQ(rig.editor->CurrentType(), "TYPEA");
    EXPECT_EQ(rig.data().Image, before);
    EXPECT_EQ(rig.editor->File().Tail(), "_1.bin");

    // A type without a definition file ends the open before the image is
    // taken: the list and the image in memory stay those of the first file.
    std::filesystem::remove(rig.dir.file("TYPEB.cfg"));
    rig.open(rig.put("TYPEB_2.bin", EditorRig::image({{0x20, {7}}})));
    EXPECT_EQ(rig.dialogs.messages.back().text, "指定された機種の機種データファイルが開けません。");
    EXPECT_EQ(rig.editor->CurrentType(), "TYPEA");
    EXPECT_EQ(rig.view.selected, 0);
    EXPECT_EQ(rig.data().Records, (TParams{{0x10, {0, 50}}}));
    EXPECT_EQ(rig.rowIds(), (std::vector<std::string>{"0010"}));
    EXPECT_EQ(rig.view.title, title);

    // A file that cannot be read names the file.
    rig.open(rig.dir.file("missing.bin"));
    EXPECT_NE(rig.dialogs.messages.back().text.find("missing.bin"), std::string::npos);
}

// Save writes without a question only onto the file that was opened or last
// saved; a composed name that names another existing file goes through the
// Save As dialog, which asks before overwriting.
TEST(ParamEditor, SaveNeverReplacesAnotherFileUnasked) {
    EditorRig rig("[InitInfo]\r\nFileName=TYPEA\r\n"
                  "[TYPEA]\r\nOSLanguageMagic=QEL1\r\nInitialMark=AB\r\nSystemName=SYSNAME\r\n"
                  "[XTYPEA]\r\nOSLanguageMagic=QEL1\r\nInitialMark=AB\r\nSystemName=SYSNAME\r\n");
    writeFile(rig.dir.file("XTYPEA.cfg"), "config:XTYPEA\r\n0x10,,2,Speed X\r\n");
    const Bytes mine = EditorRig::image({{0x10, {0, 1}}});
    const std::string other = "someone else's file";

    // XTYPEA_1.bin ends with TYPEA current and the tail _1.bin: the composed
    // name is TYPEA_1.bin, an unrelated file.
    writeFile(rig.dir.file("TYPEA_1.bin"), other);
    rig.open(rig.put("XTYPEA_1.bin", mine));
    ASSERT_EQ(rig.editor->CurrentType(), "TYPEA");
    ASSERT_EQ(rig.editor->File().Tail(), "_1.bin");
    const std::size_t requests = rig.dialogs.fileRequests.size();
    rig.editor->Save(); // the dialog is cancelled
    ASSERT_EQ(rig.dialogs.fileRequests.size(), requests + 1);
    const FileDialogRequest& asked = rig.dialogs.fileRequests.back().request;
    EXPECT_TRUE(rig.dialogs.fileRequests.back().save);
    EXPECT_EQ(asked.fileName, rig.dir.path() / "TYPEA_1.bin");
    EXPECT_TRUE(asked.confirmOverwrite);
    EXPECT_EQ(readFile(rig.dir.file("TYPEA_1.bin")), other);

    // No machine-type prefix: TYPEAwork-sample.bin already exists.
    writeFile(rig.dir.file("TYPEAwork-sample.bin"), other);
    rig.open(rig.put("work-sample.bin", mine));
    rig.editor->Save();
    EXPECT_EQ(readFile(rig.dir.file("TYPEAwork-sample.bin")), other);
    EXPECT_EQ(asBytes(readFile(rig.dir.file("work-sample.bin"))), mine);

    // A composed name no file has yet is written; from then on it is the
    // editor's file and Save writes it again without a question.
    std::filesystem::remove(rig.dir.file("TYPEAwork-sample.bin"));
    rig.open(rig.dir.file("work-sample.bin"));
    const std::size_t before = rig.dialogs.fileRequests.size();
    rig.view.edits.push_back(Bytes{0, 2});
    rig.editor->EditRow(0);
    rig.editor->Save();
    rig.view.edits.push_back(Bytes{0, 3});
    rig.editor->EditRow(0);
    rig.editor->Save();
    EXPECT_EQ(rig.dialogs.fileRequests.size(), before); // no Save As dialog
    EXPECT_EQ(asBytes(readFile(rig.dir.file("TYPEAwork-sample.bin"))),
              EditorRig::image({{0x10, {0, 3}}}));
    EXPECT_FALSE(rig.editor->Modified());

    // The file opened is written over without a question.
    rig.open(rig.put("TYPEA_2.bin", mine));
    rig.view.edits.push_back(Bytes{0, 4});
    rig.editor->EditRow(0);
    const std::size_t opened = rig.dialogs.fileRequests.size();
    rig.editor->Save();
    EXPECT_EQ(rig.dialogs.fileRequests.size(), opened);
    EXPECT_EQ(asBytes(readFile(rig.dir.file("TYPEA_2.bin"))), EditorRig::image({{0x10, {0, 4}}}));
}

// File names stay in the file system's own form from the dialog to the
// write: a name cp932 cannot hold, in a folder with a Japanese name, is shown
// as it is and saved back to the same file.
TEST(ParamEditor, FileNamesOutsideCp932AreKept) {
    EditorRig rig;
    const std::filesystem::path folder = rig.dir.path() / u8("データ");
    std::filesystem::create_directory(folder);
    const std::filesystem::path file = folder / u8("TYPEA_müller.bin");
    writeFile(file, asString(EditorRig::image({{0x10, {0, 1}}})));
    rig.open(file);
    const std::string title = "QEL - " + text::displayPath(file);
    EXPECT_NE(title.find("データ"), std::string::npos);
    EXPECT_NE(title.find("TYPEA_müller.bin"), std::string::npos);
    EXPECT_EQ(rig.view.title, title);
    EXPECT_EQ(rig.editor->File().Tail(), u8("_müller.bin"));
    rig.view.edits.push_back(Bytes{0, 7});
    rig.editor->EditRow(0);
    rig.editor->Save();
    EXPECT_EQ(asBytes(readFile(file)), EditorRig::image({{0x10, {0, 7}}}));
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename());
    }
    EXPECT_EQ(names, (std::vector<std::filesystem::path>{u8("TYPEA_müller.bin")}));
    EXPECT_EQ(rig.view.title, title);
}

// A record that cannot fit the image's fixed size is refused when it is
// added, naming the sizes; the edit dialog does not open.
TEST(ParamEditor, AddIsCheckedAgainstTheImageSize) {
    EditorRig rig;
    // 512 + 6 + 81 = 599 of 600 bytes in use; 0020 would take 5 more.
    rig.open(rig.put("TYPEA_full.bin",
                     EditorRig::image({{0x10, {0, 1}}, {0x30, Bytes(77, 0)}}, 600)));
    ASSERT_EQ(rig.data().ImageSize, 600);
    rig.view.pick = 0;
    rig.view.edits.push_back(Bytes{7});
    rig.editor->AddRecord();
    EXPECT_TRUE(rig.view.requests.empty());
    EXPECT_EQ(rig.dialogs.messages.back().text,
              "データレコードがイメージに収まりません。\n必要なサイズ： 604 bytes\n"
              "イメージサイズ： 600 bytes");
    EXPECT_EQ(rig.data().Records.size(), 2u);
    EXPECT_FALSE(rig.editor->Modified());
}

TEST(ParamEditor, SaveAsChoosesTheFormatByTheFileType) {
    EditorRig rig;
    rig.open(rig.put("TYPEA_0612.bin",
                     EditorRig::image({{0x10, {0x01, 0x2C}}, {0x20, {5}}, {0x05, {0x41, 0x42, 0}}})));
    const std::string title = rig.view.title;
    rig.editor->SortByColumn(kColumnDataId); // ascending ID: 0005, 0010, 0020

    const std::string csv = rig.dir.file("list.csv");
    rig.dialogs.files.push_back(csv);
    rig.dialogs.filterIndexes.push_back(1);
    rig.editor->SaveAs();
    const FileDialogRequest& req = rig.dialogs.fileRequests.back().request;
    EXPECT_EQ(req.filter, "バイナリファイル(*.bin)|*.bin|csvファイル(*.csv)|*.csv");
    EXPECT_TRUE(req.confirmOverwrite);
    EXPECT_EQ(req.fileName, rig.dir.file("TYPEA_0612.bin"));
    EXPECT_EQ(readFile(csv), text::cp932FromUtf8Lossy("バージョン,\r\n機種名,TYPEA\r\n"
                                                      "データID,データサイズ,データ内容,データ値,コメント\r\n"
                                                      "5,3,0x414200,AB,\r\n"
                                                      "16,2,0x012C,300,Speed\r\n"
                                                      "32,1,0x05,5,alpha\r\n"));
    // A CSV leaves the file state alone.
    EXPECT_EQ(rig.view.title, title);
    EXPECT_EQ(rig.editor->File().Tail(), "_0612.bin");

    // The binary type names the editor's file anew, even under a .csv name.
    const std::string bin = rig.dir.file("TYPEB_copy.csv");
    rig.dialogs.files.push_back(bin);
    rig.dialogs.filterIndexes.push_back(0);
    rig.editor->SaveAs();
    EXPECT_EQ(asBytes(readFile(bin)).size(), 1024u);
    EXPECT_EQ(rig.editor->File().Tail(), "_copy.csv");
    EXPECT_EQ(rig.view.title, "QEL - " + text::displayPath(rig.dir.path() / "TYPEA_copy.csv"));
}

TEST(ParamEditor, SaveAfterNewAsksForANameAndAFailedSaveKeepsTheOldFile) {
    EditorRig rig;
    rig.editor->NewImage();
    rig.editor->Save(); // cancelled dialog
    ASSERT_EQ(rig.dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(rig.dialogs.fileRequests[0].request.fileName, u8("TYPEA_新規.bin"));
    EXPECT_FALSE(rig.editor->File().HasFileName());

    // A folder that does not exist: the save is reported and nothing changes.
    const std::string target = rig.dir.file("nowhere/TYPEA_x.bin");
    rig.dialogs.files.push_back(target);
    rig.editor->Save();
    EXPECT_EQ(rig.dialogs.messages.back().icon, Icon::Error);
    EXPECT_NE(rig.dialogs.messages.back().text.find(target), std::string::npos);
    EXPECT_FALSE(rig.editor->File().HasFileName());
    EXPECT_EQ(rig.editor->File().Tail(), kNewTail);
}

// The ticked row's own record goes, found by its place in the image: of two
// records that share an ID, ticking the second removes the second.
TEST(ParamEditor, EraseRemovesTheTickedRecords) {
    EditorRig rig;
    rig.open(rig.put("TYPEA_e.bin",
                     EditorRig::image({{0x10, {0, 1}}, {0x20, {2}}, {0x10, {0, 3}}})));
    // Nothing ticked: asked, then told, nothing changes.
    rig.editor->EraseTicked();
    EXPECT_EQ(rig.dialogs.messages.back().text, "チェックされたデータレコードが見つかりませんでした");
    EXPECT_EQ(rig.data().Records.size(), 3u);

    // Ticking the second of the two 0010 rows removes that record.
    rig.editor->SetRowChecked(2, true);
    rig.editor->EraseTicked();
    EXPECT_EQ(rig.dialogs.messages.back().text, "データレコードの削除が完了しました");
    EXPECT_EQ(rig.data().Records, (TParams{{0x10, {0, 1}}, {0x20, {2}}}));
    EXPECT_EQ(rig.rowIds(), (std::vector<std::string>{"0010", "0020"}));
    EXPECT_TRUE(rig.view.enabled);

    // In another order the tick still names its own record.
    rig.open(rig.put("TYPEA_f.bin",
                     EditorRig::image({{0x10, {0, 1}}, {0x20, {2}}, {0x10, {0, 3}}})));
    rig.editor->SortByColumn(kColumnDataId);
    rig.editor->SortByColumn(kColumnDataId); // descending: 0020, 0010 (1), 0010 (3)
    ASSERT_EQ(rig.editor->Row(1).Tag, 0);
    rig.editor->SetRowChecked(1, true);
    rig.editor->EraseTicked();
    EXPECT_EQ(rig.data().Records, (TParams{{0x20, {2}}, {0x10, {0, 3}}}));

    // Cancel at the question keeps the records.
    rig.editor->SetRowChecked(0, true);
    rig.dialogs.answers.push_back(Answer::Cancel);
    rig.editor->EraseTicked();
    EXPECT_EQ(rig.data().Records.size(), 2u);
}

TEST(ParamEditor, EditReplacesTheDataAndKeepsTheRowInView) {
    EditorRig rig;
    rig.open(rig.put("TYPEA_e.bin", EditorRig::image({{0x20, {2}}, {0x10, {0, 1}}, {0x30, {}}})));
    rig.editor->SortByColumn(kColumnDataId); // 0010, 0020, 0030
    rig.view.shown.reset();
    const std::string title = rig.view.title;
    ASSERT_EQ(title.back(), 'n'); // "...TYPEA_e.bin": no mark after Open

    rig.view.edits.push_back(Bytes{0, 50});
    rig.editor->EditRow(0);
    ASSERT_EQ(rig.view.requests.size(), 1u);
    const RecordEditRequest& r = rig.view.requests[0];
    EXPECT_EQ(r.DataId, 0x10);
    EXPECT_EQ(r.Data, (Bytes{0, 1}));
    ASSERT_TRUE(r.Definition.has_value());
    EXPECT_EQ(r.Definition->Maximum, 100);
    EXPECT_FALSE(r.Added);
    EXPECT_EQ(rig.data().Records[1].Data, (Bytes{0, 50}));
    EXPECT_EQ(rig.editor->Row(0).Texts.Data, "0032");
    EXPECT_EQ(rig.editor->Row(0).Colour, RowColour::InRange);
    EXPECT_EQ(rig.view.shown, std::optional<std::size_t>(0));
    EXPECT_TRUE(rig.editor->Modified());
    EXPECT_EQ(rig.view.title, title + " *");

    // Cancelled, unchanged or of another size: nothing happens.
    const std::size_t changes = rig.view.history.size();
    for (const auto& answer : {std::optional<Bytes>(), std::optional<Bytes>(Bytes{0, 50}),
                               std::optional<Bytes>(Bytes{1})}) {
        rig.view.edits.push_back(answer);
        rig.editor->EditRow(0);
    }
    EXPECT_EQ(rig.view.history.size(), changes);
    EXPECT_EQ(rig.data().Records[1].Data, (Bytes{0, 50}));

    // No row: a message, no dialog.
    rig.editor->EditRow(std::nullopt);
    EXPECT_EQ(rig.dialogs.messages.back().text, "編集するデータレコードを選択して下さい。");
    EXPECT_EQ(rig.view.requests.size(), 4u);
}

TEST(ParamEditor, AddOffersTheDefinitionsTheImageLacksAndAppendsTheRecord) {
    EditorRig rig;
    rig.open(rig.put("TYPEA_a.bin", EditorRig::image({{0x10, {0, 1}}, {0x30, {4}}})));
    rig.view.pick = 0;
    rig.view.edits.push_back(Bytes{7});
    rig.editor->AddRecord();
    ASSERT_EQ(rig.view.pickLists.size(), 1u);
    // 0010 is in the image already; FF00 cannot be stored (it reads as fill).
    ASSERT_EQ(rig.view.pickLists[0].size(), 1u);
    EXPECT_EQ(rig.view.pickLists[0][0].DataId, 0x20);
    ASSERT_EQ(rig.view.requests.size(), 1u);
    EXPECT_TRUE(rig.view.requests[0].Added);
    EXPECT_EQ(rig.view.requests[0].Data, (Bytes{0})); // zero-filled at the defined size
    EXPECT_EQ(rig.data().Records, (TParams{{0x10, {0, 1}}, {0x30, {4}}, {0x20, {7}}}));
    EXPECT_EQ(rig.view.shown, std::optional<std::size_t>(2));
    EXPECT_EQ(rig.view.history.back()->Text, "追加 0020");

    // Nothing left to add: told so.
    rig.editor->AddRecord();
    EXPECT_EQ(rig.view.pickLists.size(), 1u);
    EXPECT_EQ(rig.dialogs.messages.back().caption, "データレコード追加");

    // Cancelling the pick list or the edit adds nothing.
    rig.view.undo(*rig.editor);
    rig.view.pick.reset();
    rig.editor->AddRecord();
    rig.view.pick = 0;
    rig.editor->AddRecord(); // no scripted edit: cancelled
    EXPECT_EQ(rig.data().Records.size(), 2u);
}

// Several records picked at once: added zero-filled without an edit
// dialog each, in the pick list's order, as one step of the history.
TEST(ParamEditor, AddingSeveralRecordsIsOneZeroFilledStep) {
    EditorRig rig;
    rig.open(rig.put("TYPEA_m.bin", EditorRig::image({{0x30, {4}}}, 540)));
    rig.view.picks = {1, 0};
    rig.editor->AddRecord();
    ASSERT_EQ(rig.view.pickLists.size(), 1u);
    ASSERT_EQ(rig.view.pickLists[0].size(), 2u);
    EXPECT_TRUE(rig.view.requests.empty());
    EXPECT_EQ(rig.data().Records, (TParams{{0x30, {4}}, {0x10, {0, 0}}, {0x20, {0}}}));
    EXPECT_EQ(rig.view.shown, std::optional<std::size_t>(1));
    ASSERT_EQ(rig.view.history.size(), 1u);
    EXPECT_EQ(rig.view.history.back()->Text, "追加 2 件");
    EXPECT_TRUE(rig.editor->Modified());
    rig.view.undo(*rig.editor);
    EXPECT_EQ(rig.data().Records, (TParams{{0x30, {4}}}));

    // Together they must fit the image: 512 + 5 used, 6 + 5 more > 525.
    EditorRig tight;
    tight.open(tight.put("TYPEA_t.bin", EditorRig::image({{0x30, {4}}}, 525)));
    tight.view.picks = {0, 1};
    tight.editor->AddRecord();
    EXPECT_EQ(tight.data().Records.size(), 1u);
    EXPECT_EQ(tight.dialogs.messages.back().caption, "データレコード追加");
    EXPECT_NE(tight.dialogs.messages.back().text.find("収まりません"), std::string::npos);
}

TEST(ParamEditor, UndoAndRedoReplayEditAddAndErase) {
    EditorRig rig;
    const TParams original{{0x10, {0, 1}}, {0x20, {2}}};
    rig.open(rig.put("TYPEA_u.bin", EditorRig::image(original)));
    rig.view.edits.push_back(Bytes{0, 9});
    rig.editor->EditRow(0);
    const TParams edited{{0x10, {0, 9}}, {0x20, {2}}};
    rig.editor->SetRowChecked(1, true);
    rig.editor->EraseTicked();
    const TParams erased{{0x10, {0, 9}}};
    rig.view.pick = 0;
    rig.view.edits.push_back(Bytes{5});
    rig.editor->AddRecord();
    const TParams added{{0x10, {0, 9}}, {0x20, {5}}};
    ASSERT_EQ(rig.data().Records, added);
    ASSERT_EQ(rig.view.history.size(), 3u);

    rig.view.undo(*rig.editor);
    EXPECT_EQ(rig.data().Records, erased);
    rig.view.undo(*rig.editor);
    EXPECT_EQ(rig.data().Records, edited);
    EXPECT_EQ(rig.editor->List().Size(), 2u);
    rig.view.undo(*rig.editor);
    EXPECT_EQ(rig.data().Records, original);
    // Back where the file was opened: no changes, no mark.
    EXPECT_FALSE(rig.editor->Modified());
    EXPECT_NE(rig.view.title.back(), '*');
    EXPECT_EQ(rig.view.shown, std::optional<std::size_t>(0)); // the edited row again

    rig.view.redo(*rig.editor);
    rig.view.redo(*rig.editor);
    EXPECT_EQ(rig.data().Records, erased);
    EXPECT_TRUE(rig.editor->Modified());

    // Saved here, then undone: changed again; redone: saved state.
    rig.editor->Save();
    EXPECT_FALSE(rig.editor->Modified());
    rig.view.undo(*rig.editor);
    EXPECT_TRUE(rig.editor->Modified());
    // A new change after the undo: the saved state cannot come back.
    rig.view.edits.push_back(Bytes{0, 8});
    rig.editor->EditRow(0);
    EXPECT_EQ(rig.view.history.size(), 2u);
    rig.view.undo(*rig.editor);
    rig.view.undo(*rig.editor);
    rig.view.redo(*rig.editor);
    rig.view.redo(*rig.editor);
    EXPECT_TRUE(rig.editor->Modified());

    // New starts an empty history.
    rig.dialogs.answers = {Answer::Discard, Answer::Ok};
    rig.editor->NewImage();
    EXPECT_TRUE(rig.view.history.empty());
    EXPECT_FALSE(rig.editor->Modified());
}

TEST(ParamEditor, UnsavedChangesAreAskedForBeforeTheyCouldBeLost) {
    EditorRig rig;
    const std::string path = rig.put("TYPEA_q.bin", EditorRig::image({{0x10, {0, 1}}}));
    const auto change = [&rig] {
        rig.view.edits.push_back(Bytes{0, static_cast<std::uint8_t>(rig.data().Records[0].Data[1] + 1)});
        rig.editor->EditRow(0);
        ASSERT_TRUE(rig.editor->Modified());
    };
    const auto asked = [&rig](std::size_t from) {
        for (std::size_t i = from; i < rig.dialogs.messages.size(); ++i) {
            if (rig.dialogs.messages[i].buttons == Buttons::SaveDiscardCancel) {
                EXPECT_EQ(rig.dialogs.messages[i].caption, "変更の確認");
                return true;
            }
        }
        return false;
    };
    rig.open(path);

    // Cancel on each path keeps the image and its changes.
    const std::vector<std::pair<const char*, std::function<void()>>> paths = {
        {"new", [&rig] { rig.editor->NewImage(); }},
        {"open", [&rig] { rig.editor->Open(); }},
        {"receive", [&rig] { rig.editor->Receive(); }},
        {"close", [&rig] { EXPECT_FALSE(rig.editor->ConfirmDiscardChanges()); }},
    };
    change();
    for (const auto& [name, run] : paths) {
        SCOPED_TRACE(name);
        const std::size_t from = rig.dialogs.messages.size();
        rig.dialogs.answers = {Answer::Cancel};
        run();
        EXPECT_TRUE(asked(from));
        EXPECT_EQ(rig.dialogs.messages.size(), from + 1); // nothing asked after it
        EXPECT_TRUE(rig.editor->Modified());
        EXPECT_EQ(rig.data().Records.size(), 1u);
        EXPECT_EQ(rig.editor->CurrentType(), "TYPEA");
        EXPECT_TRUE(rig.host.modes.empty());
    }

    // Save writes the file under its name, then the command goes on.
    rig.dialogs.answers = {Answer::Save};
    rig.editor->NewImage();
    EXPECT_TRUE(rig.data().Records.empty());
    const TModelData type{"QEL1", "AB", "SYSNAME"};
    TQELParamData saved;
    Bytes onDisk = asBytes(readFile(path));
    ASSERT_TRUE(saved.ParseImage(onDisk, type).Ok());
    EXPECT_EQ(saved.Records, (TParams{{0x10, {0, 2}}}));

    // Discard goes on without saving.
    rig.open(path);
    change();
    rig.dialogs.answers = {Answer::Discard};
    EXPECT_TRUE(rig.editor->ConfirmDiscardChanges());
    EXPECT_EQ(asBytes(readFile(path)).size(), 1024u);
    onDisk = asBytes(readFile(path));
    ASSERT_TRUE(saved.ParseImage(onDisk, type).Ok());
    EXPECT_EQ(saved.Records, (TParams{{0x10, {0, 2}}}));

    // A new image has no name: Save asks for one, and a cancelled Save As
    // stops the command.
    rig.dialogs.answers = {Answer::Discard, Answer::Ok};
    rig.editor->NewImage();
    rig.view.pick = 0;
    rig.view.edits.push_back(Bytes{0, 5});
    rig.editor->AddRecord();
    ASSERT_EQ(rig.data().Records, (TParams{{0x10, {0, 5}}}));
    const std::size_t requests = rig.dialogs.fileRequests.size();
    rig.dialogs.answers = {Answer::Save};
    rig.editor->NewImage();
    EXPECT_EQ(rig.dialogs.fileRequests.size(), requests + 1);
    EXPECT_TRUE(rig.dialogs.fileRequests.back().save);
    EXPECT_EQ(rig.data().Records.size(), 1u);
    EXPECT_TRUE(rig.editor->Modified());

    // Sent (and read back as sent): no changes left.
    Bytes printer = EditorRig::image({});
    rig.actAsPrinter(printer);
    rig.dialogs.answers = {Answer::Ok};
    rig.editor->Send();
    EXPECT_FALSE(rig.editor->Modified());
    EXPECT_NE(rig.view.title.back(), '*');
}

// New, Open and Receive ask one question before the image goes: with
// unsaved changes Save/Discard/Cancel takes the place of their own
// confirmation, which stays when there is nothing to save.
TEST(ParamEditor, ReplacingTheImageAsksOnce) {
    struct Case {
        const char* name;
        std::function<void(EditorRig&)> run;
        const char* confirmCaption;
        std::function<bool(EditorRig&)> wentOn;
    };
    const Case cases[] = {
        {"new", [](EditorRig& r) { r.editor->NewImage(); }, "新規作成",
         [](EditorRig& r) { return r.editor->List().Empty(); }},
        {"open", [](EditorRig& r) { r.editor->Open(); }, "開く",
         [](EditorRig& r) { return r.dialogs.fileRequests.size() == 2; }},
        {"receive", [](EditorRig& r) { r.editor->Receive(); }, "パラメータ受信",
         [](EditorRig& r) { return r.host.modes.size() == 1; }},
    };
    for (const Case& c : cases) {
        for (const bool changed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (changed ? " with changes" : " without"));
            EditorRig rig;
            rig.open(rig.put("TYPEA_o.bin", EditorRig::image({{0x10, {0, 1}}})));
            if (changed) {
                rig.view.edits.push_back(Bytes{0, 7});
                rig.editor->EditRow(0);
                ASSERT_TRUE(rig.editor->Modified());
            }
            const std::size_t from = rig.dialogs.messages.size();
            rig.dialogs.answers = {changed ? Answer::Discard : Answer::Ok, Answer::Cancel};
            c.run(rig);
            ASSERT_GT(rig.dialogs.messages.size(), from);
            const auto& asked = rig.dialogs.messages[from];
            if (changed) {
                EXPECT_EQ(asked.buttons, Buttons::SaveDiscardCancel);
                EXPECT_EQ(asked.caption, "変更の確認");
            } else {
                EXPECT_EQ(asked.buttons, Buttons::OkCancel);
                EXPECT_EQ(asked.caption, c.confirmCaption);
            }
            // No second question: the command went on after the one answer.
            for (std::size_t i = from + 1; i < rig.dialogs.messages.size(); ++i) {
                EXPECT_NE(rig.dialogs.messages[i].buttons, Buttons::OkCancel)
                    << rig.dialogs.messages[i].caption;
                EXPECT_NE(rig.dialogs.messages[i].buttons, Buttons::SaveDiscardCancel);
            }
            EXPECT_TRUE(c.wentOn(rig));
        }
    }
}

TEST(ParamEditor, SearchSelectsOrReports) {
    EditorRig rig;
    rig.open(rig.put("TYPEA_s.bin", EditorRig::image({{0x10, {0, 1}}, {0x1A, {2}}, {0x1A, {3}}})));
    rig.editor->SearchId("1a");
    EXPECT_EQ(rig.view.shown, std::optional<std::size_t>(1));
    rig.editor->SortByColumn(kColumnSize);
    rig.editor->SortByColumn(kColumnSize); // descending: 0010 (2 bytes) first
    rig.editor->SearchId("1A");
    EXPECT_EQ(rig.view.shown, std::optional<std::size_t>(1));
    const std::size_t messages = rig.dialogs.messages.size();
    rig.editor->SearchId("");
    EXPECT_EQ(rig.dialogs.messages.size(), messages);
    rig.editor->SearchId("FFFF");
    EXPECT_EQ(rig.dialogs.messages.back().text, "IDは見つかりませんでした。");
    EXPECT_EQ(rig.dialogs.messages.back().caption, "ID検索");
}

// The search goes through a table of each ID's first row in the displayed
// order; after every change of the records and every new order it names
// the row a walk from the top would find.
TEST(ParamEditor, SearchFindsTheUpperRowAfterEveryChange) {
    EditorRig rig;
    rig.open(rig.put("TYPEA_t.bin", EditorRig::image({{0x10, {0, 1}}, {0x10, {0, 3}}})));
    const auto found = [&rig](const char* text) -> std::optional<std::size_t> {
        rig.view.shown.reset();
        const std::size_t messages = rig.dialogs.messages.size();
        rig.editor->SearchId(text);
        if (rig.dialogs.messages.size() != messages) {
            EXPECT_EQ(rig.dialogs.messages.back().text, "IDは見つかりませんでした。");
            EXPECT_FALSE(rig.view.shown);
            return std::nullopt;
        }
        // The row shown is the first of the displayed order with this ID.
        const std::string key = rig.editor->Row(*rig.view.shown).Texts.DataId;
        for (std::size_t row = 0; row < *rig.view.shown; ++row) {
            EXPECT_NE(rig.editor->Row(row).Texts.DataId, key) << row;
        }
        return rig.editor->Row(*rig.view.shown).Tag;
    };
    using Tag = std::optional<std::size_t>;
    EXPECT_EQ(found("10"), Tag(0));
    EXPECT_EQ(found("20"), Tag());

    rig.view.pick = 0; // add 0020 at the end
    rig.view.edits.push_back(Bytes{5});
    rig.editor->AddRecord();
    EXPECT_EQ(found("20"), Tag(2));

    rig.editor->SortByColumn(kColumnDataId);
    rig.editor->SortByColumn(kColumnDataId); // descending: 0020, 0010, 0010
    EXPECT_EQ(found("0020"), Tag(2));
    EXPECT_EQ(found("10"), Tag(0));

    rig.view.edits.push_back(Bytes{0, 7}); // the first 0010's data
    rig.editor->EditRow(1);
    EXPECT_EQ(found("10"), Tag(0));

    rig.editor->SetRowChecked(1, true); // erase the first 0010
    rig.editor->EraseTicked();
    EXPECT_EQ(rig.data().Records, (TParams{{0x10, {0, 3}}, {0x20, {5}}}));
    EXPECT_EQ(found("10"), Tag(0));
    EXPECT_EQ(found("20"), Tag(1));

    rig.view.undo(*rig.editor);
    EXPECT_EQ(found("10"), Tag(0));
    EXPECT_EQ(found("20"), Tag(2));
    rig.view.undo(*rig.editor);
    rig.view.undo(*rig.editor); // before the addition
    EXPECT_EQ(found("20"), Tag());

    // Another machine type: the same rows, the table made again.
    rig.editor->ChangeMachineType(1);
    EXPECT_EQ(rig.editor->CurrentType(), "TYPEB");
    EXPECT_EQ(found("10"), Tag(0));
}

TEST(ParamEditor, ExplanationOrderFollowsTheMachineType) {
    EditorRig rig;
    writeFile(rig.dir.file("TYPEB.cfg"), "config:TYPEB\r\n0x10,,2,Aaa\r\n0x20,,1,zzz\r\n");
    rig.open(rig.put("TYPEA_x.bin", EditorRig::image({{0x10, {0, 1}}, {0x20, {2}}})));
    rig.editor->SortByColumn(kColumnExplanation);
    EXPECT_EQ(rig.rowIds(), (std::vector<std::string>{"0020", "0010"})); // alpha, Speed
    rig.editor->ChangeMachineType(1);
    ASSERT_EQ(rig.editor->CurrentType(), "TYPEB");
    EXPECT_EQ(rig.rowIds(), (std::vector<std::string>{"0010", "0020"})); // Aaa, zzz
    EXPECT_EQ(rig.editor->Row(1).Texts.Description, "zzz");
}

TEST(ParamEditor, ColumnClicksSortTheRowsAndKeepTheirTicks) {
    EditorRig rig;
    rig.editor->SortByColumn(kColumnSize); // before any image: ignored
    EXPECT_EQ(rig.editor->List().SortState(), kSortImageOrder);
    rig.open(rig.put("TYPEA_c.bin", EditorRig::image({{0x30, Bytes(10, 0)}, {0x10, Bytes(9, 0)},
                                                      {0x20, {1}}})));
    rig.editor->SetRowChecked(0, true); // 0030
    rig.editor->SortByColumn(kColumnSize);
    EXPECT_EQ(rig.rowIds(), (std::vector<std::string>{"0020", "0010", "0030"}));
    EXPECT_EQ(rig.view.status[2], "サイズ： 昇順");
    EXPECT_TRUE(rig.editor->Row(2).Checked);
    rig.editor->SortByColumn(kColumnSize);
    EXPECT_EQ(rig.rowIds(), (std::vector<std::string>{"0030", "0010", "0020"}));
    rig.editor->SortByColumn(kColumnSize);
    EXPECT_EQ(rig.rowIds(), (std::vector<std::string>{"0030", "0010", "0020"}));
    EXPECT_EQ(rig.view.status[2], "データレコード： 取得順");
    rig.editor->SortByColumn(3); // Data: ignored
    EXPECT_EQ(rig.editor->List().SortState(), kSortImageOrder);
}

TEST(ParamEditor, MachineTypeSwitch) {
    EditorRig rig;
    rig.open(rig.put("TYPEA_t.bin", EditorRig::image({{0x10, {0, 50}}})));
    // Cancel: the box returns to the current type.
    rig.dialogs.answers.push_back(Answer::Cancel);
    rig.editor->ChangeMachineType(1);
    EXPECT_EQ(rig.dialogs.messages.back().text, "機種データファイルを変更しますか？");
    EXPECT_EQ(rig.view.selected, 0);
    EXPECT_EQ(rig.editor->CurrentType(), "TYPEA");

    // OK: the new definitions describe the rows; image and title stay.
    const std::string title = rig.view.title;
    rig.editor->ChangeMachineType(1);
    EXPECT_EQ(rig.editor->CurrentType(), "TYPEB");
    EXPECT_EQ(rig.editor->Row(0).Texts.Description, "Speed B");
    EXPECT_EQ(rig.editor->Row(0).Texts.Maximum, "03E8");
    EXPECT_EQ(rig.view.title, title);
    EXPECT_GT(rig.view.focused, 0);

    // A broken definition file: reported by the loader, nothing changes.
    writeFile(rig.dir.file("TYPEA.cfg"), "not a definition file\r\n");
    rig.editor->ChangeMachineType(0);
    EXPECT_EQ(rig.dialogs.messages.back().caption, "ファイルオープンエラー");
    EXPECT_EQ(rig.editor->CurrentType(), "TYPEB");
    EXPECT_EQ(rig.view.selected, 1);
    EXPECT_EQ(rig.editor->Row(0).Texts.Description, "Speed B");
}

// The switch reads the same records with other definitions: it discards
// nothing, so it asks only its own question and keeps the changes; Edit and
// Add follow the image and the definitions, not the list's rows.
TEST(ParamEditor, MachineTypeSwitchKeepsChangesAndTheEditCommands) {
    EditorRig rig;
    rig.open(rig.put("TYPEA_k.bin", EditorRig::image({{0x10, {0, 1}}})));
    rig.view.edits.push_back(Bytes{0, 2});
    rig.editor->EditRow(0);
    ASSERT_TRUE(rig.editor->Modified());
    const std::size_t from = rig.dialogs.messages.size();
    rig.editor->ChangeMachineType(1);
    ASSERT_EQ(rig.dialogs.messages.size(), from + 1);
    EXPECT_EQ(rig.dialogs.messages.back().text, "機種データファイルを変更しますか？");
    EXPECT_EQ(rig.editor->CurrentType(), "TYPEB");
    EXPECT_TRUE(rig.editor->Modified());
    EXPECT_EQ(rig.view.title.substr(rig.view.title.size() - 2), " *");
    EXPECT_EQ(rig.data().Records, (TParams{{0x10, {0, 2}}}));

    // A new, empty image and a switch: Edit and Add stay available.
    EditorRig fresh;
    EXPECT_FALSE(fresh.view.editEnabled);
    EXPECT_FALSE(fresh.view.addEnabled);
    fresh.editor->NewImage();
    fresh.editor->ChangeMachineType(1);
    EXPECT_FALSE(fresh.view.enabled); // the list has no rows
    EXPECT_TRUE(fresh.view.editEnabled);
    EXPECT_TRUE(fresh.view.addEnabled);
    fresh.view.pick = 0;
    fresh.view.edits.push_back(Bytes{0, 9});
    fresh.editor->AddRecord();
    EXPECT_EQ(fresh.data().Records, (TParams{{0x10, {0, 9}}}));
}

TEST(ParamEditor, ReceiveTakesTheImageAsNew) {
    EditorRig rig;
    const Bytes printer = EditorRig::image({{0x10, {0, 50}}, {0x20, {9}}}, 800);
    rig.host.transfer = [&](const TransferJob& job) {
        EXPECT_EQ(job.RemoteFileName, "params.prm");
        EXPECT_FALSE(job.DateTimeMode);
        EXPECT_TRUE(job.Bytes.empty());
        return TransferResult{kStateCompleted, printer};
    };
    rig.editor->ReceiveEntry();
    EXPECT_EQ(rig.host.modes, (std::vector<std::int32_t>{kKindEditorRead}));
    EXPECT_EQ(rig.host.titles, (std::vector<std::string>{"パラメータの読み込み"}));
    EXPECT_EQ(rig.host.flushes, 1);
    EXPECT_EQ(rig.rowIds(), (std::vector<std::string>{"0010", "0020"}));
    EXPECT_EQ(rig.data().ImageSize, 800);
    EXPECT_EQ(rig.editor->File().Tail(), kNewTail);
    EXPECT_FALSE(rig.editor->File().HasFileName());
    EXPECT_EQ(rig.view.title, "QEL - TYPEA_新規.bin");
    EXPECT_TRUE(rig.view.enabled);
    EXPECT_EQ(rig.dialogs.messages.back().text, "データ取得が終了しました。");

    // Cancelled, or an image that does not decode: silent, nothing changes.
    rig.host.transfer = [](const TransferJob&) { return TransferResult{kStateCancelled, {}}; };
    const std::size_t messages = rig.dialogs.messages.size();
    rig.editor->ReceiveEntry();
    EXPECT_EQ(rig.dialogs.messages.size(), messages + 1); // the question only
    Bytes broken = printer;
    broken[0] = 'X';
    rig.host.transfer = [&](const TransferJob&) {
        return TransferResult{kStateCompleted, broken};
    };
    rig.editor->ReceiveEntry();
    EXPECT_EQ(rig.dialogs.messages.back().text, "OS言語マジックが一致しませんでした。");
    EXPECT_EQ(rig.data().Image, printer);
    EXPECT_EQ(rig.rowIds(), (std::vector<std::string>{"0010", "0020"}));

    // Cancel at the question: no transfer.
    rig.dialogs.answers.push_back(Answer::Cancel);
    rig.editor->Receive();
    EXPECT_EQ(rig.host.modes.size(), 3u);
}

TEST(ParamEditor, SendKeepsABackupShowsTheChangesAndChecksTheReadBack) {
    EditorRig rig("[InitInfo]\r\nFileName=TYPEA\r\nLanguage=English\r\nPSFileName=up.prm\r\n"
                  "[TYPEA]\r\nOSLanguageMagic=QEL1\r\nInitialMark=AB\r\nSystemName=SYSNAME\r\n");
    rig.editor->Clock = [] { return LocalDateTime{2006, 7, 21, 5, 10, 28, 5}; };
    EXPECT_EQ(rig.editor->BackupFolder(), rig.dir.path() / "backups");
    rig.open(rig.put("TYPEA_x.bin", EditorRig::image({{0x10, {0, 1}}, {0x20, {2}}})));
    rig.editor->SetRowChecked(1, true);
    rig.editor->EraseTicked();
    ASSERT_TRUE(rig.editor->Modified());
    const Bytes before = EditorRig::image({{0x10, {0, 1}}, {0x20, {2}}}, 800);
    Bytes printer = before;
    rig.actAsPrinter(printer);

    // Cancel at the confirmation: the backup is kept, nothing is sent.
    rig.dialogs.answers = {Answer::Cancel};
    rig.editor->SendEntry();
    EXPECT_EQ(rig.host.modes, (std::vector<std::int32_t>{kKindEditorRead}));
    EXPECT_EQ(rig.host.jobs[0].RemoteFileName, "*.prm");
    EXPECT_EQ(rig.host.titles[0], "Reading of the current parameters");
    EXPECT_EQ(printer, before);
    EXPECT_TRUE(rig.editor->Modified());
    const auto& question = rig.dialogs.messages.back();
    EXPECT_EQ(question.caption, "パラメータ送信");
    // The changes in the language, the question in Japanese as ever.
    const std::filesystem::path first =
        rig.dir.path() / "backups" / "printer" / "20060721-102805.prm";
    EXPECT_EQ(question.text, "Sending changes the printer's parameters as follows:\n"
                             "0 changed, 0 added, 1 removed\n"
                             "  removed 0020 alpha: 2\n\n"
                             "Backup: " +
                                 text::displayPath(first) +
                                 "\n\n"
                                 "現在リストアップされているパラメータをプリンタに書き込みます。\n"
                                 "送信を開始してもよろしいですか？");
    EXPECT_EQ(readFile(first), asString(before));

    // OK: sent, read back and found as sent; the image counts as sent.
    rig.host.modes.clear();
    rig.host.titles.clear();
    rig.editor->SendEntry();
    EXPECT_EQ(rig.host.modes,
              (std::vector<std::int32_t>{kKindEditorRead, kKindEditorWrite, kKindEditorRead}));
    EXPECT_EQ(rig.host.titles, (std::vector<std::string>{"Reading of the current parameters",
                                                         "Writing of a parameter",
                                                         "Checking the written parameters"}));
    EXPECT_EQ(rig.host.jobs.back().RemoteFileName, "*.prm");
    EXPECT_EQ(rig.host.jobs[rig.host.jobs.size() - 2].RemoteFileName, "up.prm");
    EXPECT_EQ(printer, EditorRig::image({{0x10, {0, 1}}}));
    EXPECT_TRUE(
        std::filesystem::exists(rig.dir.path() / "backups" / "printer" / "20060721-102805-2.prm"));
    EXPECT_EQ(rig.dialogs.messages.back().caption, "データ送信");
    EXPECT_EQ(rig.dialogs.messages.back().icon, Icon::Information);
    EXPECT_TRUE(rig.dialogs.messages.back().text.starts_with(
        "データ送信が終了しました。\n\nRead back and verified"));
    EXPECT_FALSE(rig.editor->Modified());
}

TEST(ParamEditor, SendWhosePrinterKeepsTheOldImageFailsTheCheck) {
    EditorRig rig;
    rig.open(rig.put("TYPEA_x.bin", EditorRig::image({{0x10, {0, 1}}})));
    rig.view.edits.push_back(Bytes{0, 9});
    rig.editor->EditRow(0);
    Bytes printer = EditorRig::image({{0x10, {0, 1}}});
    rig.actAsPrinter(printer, false);
    rig.editor->Send();
    const auto& done = rig.dialogs.messages.back();
    EXPECT_EQ(done.icon, Icon::Error);
    EXPECT_NE(done.text.find("照合に失敗しました（verify failed）。\n"
                             "読み戻したパラメータが送信したものと異なります：\n"
                             "変更 1、追加 0、削除 0\n"
                             "  変更 0010 Speed: 9 → 1"),
              std::string::npos)
        << done.text;
    // Not what the printer holds: the changes still count as unsaved.
    EXPECT_TRUE(rig.editor->Modified());

    // A send name of "0" stops before anything is received.
    EditorRig zero("[InitInfo]\r\nFileName=TYPEA\r\nPSFileName=0\r\n"
                   "[TYPEA]\r\nOSLanguageMagic=QEL1\r\nInitialMark=AB\r\nSystemName=SYSNAME\r\n");
    zero.editor->NewImage();
    zero.editor->Send();
    EXPECT_TRUE(zero.host.modes.empty());
    EXPECT_EQ(zero.dialogs.messages.back().caption, "ファイル名確認");
}

// The marks of the rows, in the displayed order: ID and mark.
std::vector<std::pair<std::string, RowMark>> marks(const TParamEditor& editor) {
    std::vector<std::pair<std::string, RowMark>> out;
    for (std::size_t i = 0; i < editor.List().Size(); ++i) {
        const ListRow r = editor.Row(i);
        out.emplace_back(r.Texts.DataId, r.Mark);
    }
    return out;
}

TEST(ParamEditor, CompareWithAFileMarksTheRowsUntilTheNextNewOpenOrReceive) {
    EditorRig rig("[InitInfo]\r\nFileName=TYPEA\r\nLanguage=English\r\nPRFileName=params.prm\r\n"
                  "[TYPEA]\r\nOSLanguageMagic=QEL1\r\nInitialMark=AB\r\nSystemName=SYSNAME\r\n");
    // The list: 0010 = 1 (changed from 2), 0020 (only here), 0030; the
    // reference also has a second 0010 the list lacks.
    rig.open(rig.put("TYPEA_x.bin", EditorRig::image({{0x10, {0, 1}}, {0x20, {2}}, {0x30, {}}})));
    const std::string reference =
        rig.put("ref.bin", EditorRig::image({{0x10, {0, 2}}, {0x30, {}}, {0x10, {0, 200}}}));
    rig.dialogs.files.push_back(reference);
    rig.editor->CompareWithFile();
    ASSERT_TRUE(rig.editor->Comparison().has_value());
    using M = RowMark;
    EXPECT_EQ(
        marks(*rig.editor),
        (std::vector<std::pair<std::string, RowMark>>{
            {"0010", M::Changed}, {"0020", M::Added}, {"0030", M::None}, {"0010", M::Removed}}));
    EXPECT_EQ(rig.editor->Row(0).ReferenceValue, "2");
    EXPECT_EQ(rig.editor->Row(0).Colour, RowColour::InRange);
    // The record only the reference has keeps its range colour: 200 > 100,
    // and shows its own value.
    EXPECT_EQ(rig.editor->Row(3).ReferenceValue, "200");
    EXPECT_EQ(rig.editor->Row(3).Colour, RowColour::OutOfRange);
    EXPECT_EQ(rig.editor->RowColourOf(3), RowColour::OutOfRange);
    EXPECT_EQ(rig.editor->RowText(3, 3), "00C8"); // the data column
    EXPECT_EQ(rig.view.status[4], "Compared with ref.bin: 1 changed, 1 added, 1 removed");

    // The reference's own row is no record: it cannot be ticked, erased or edited.
    rig.editor->SetRowChecked(3, true);
    EXPECT_FALSE(rig.editor->List().Checked(3));
    EXPECT_FALSE(rig.editor->List().RecordOf(3).has_value());
    rig.editor->EditRow(3);
    EXPECT_TRUE(rig.view.requests.empty());
    EXPECT_EQ(rig.dialogs.messages.back().text,
              "This row is a record only the compared image has; it cannot be edited.");

    // Sorted by ID the removed record sits among its own kind.
    rig.editor->SortByColumn(kColumnDataId);
    EXPECT_EQ(
        marks(*rig.editor),
        (std::vector<std::pair<std::string, RowMark>>{
            {"0010", M::Changed}, {"0010", M::Removed}, {"0020", M::Added}, {"0030", M::None}}));
    // A CSV written while comparing lists the image's own records only.
    const std::string csv = rig.dir.file("compared.csv");
    rig.dialogs.files.push_back(csv);
    rig.dialogs.filterIndexes.push_back(1);
    rig.editor->SaveAs();
    const std::string listing = readFile(csv);
    EXPECT_NE(listing.find("\r\n16,2,0x0001,1,"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("0x00C8"), std::string::npos) << listing;
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 3 + 3) << listing;
    rig.editor->SortByColumn(kColumnDataId);
    rig.editor->SortByColumn(kColumnDataId); // image order again

    // Edits keep the marks true: 0010 back to the reference's value.
    rig.view.edits.push_back(Bytes{0, 2});
    rig.editor->EditRow(0);
    EXPECT_EQ(rig.editor->Row(0).Mark, M::None);
    EXPECT_EQ(rig.view.status[4], "Compared with ref.bin: 0 changed, 1 added, 1 removed");
    rig.view.undo(*rig.editor);
    EXPECT_EQ(rig.editor->Row(0).Mark, M::Changed);

    // A file that does not read as an image leaves the comparison as it was.
    rig.dialogs.files.push_back(rig.put("bad.bin", Bytes(600, 0x00)));
    rig.editor->CompareWithFile();
    EXPECT_EQ(rig.dialogs.messages.back().caption, kImageErrorCaption);
    EXPECT_EQ(rig.view.status[4], "Compared with ref.bin: 1 changed, 1 added, 1 removed");

    // New ends it, and so do Open and Receive.
    ASSERT_FALSE(rig.editor->Modified()); // the undo took the edit back
    rig.dialogs.answers = {Answer::Ok};
    rig.editor->NewImage();
    EXPECT_FALSE(rig.editor->Comparison().has_value());
    EXPECT_EQ(rig.view.status[4], "");
    for (std::size_t i = 0; i < rig.editor->List().Size(); ++i) {
        EXPECT_EQ(rig.editor->List().MarkOf(i), M::None);
    }
    const auto compareAndEnd = [&](const std::function<void()>& end) {
        rig.dialogs.files.push_back(reference);
        rig.editor->CompareWithFile();
        ASSERT_TRUE(rig.editor->Comparison().has_value());
        end();
        EXPECT_FALSE(rig.editor->Comparison().has_value());
        EXPECT_EQ(rig.view.status[4], "");
    };
    compareAndEnd([&] { rig.open(rig.put("TYPEA_y.bin", EditorRig::image({{0x30, {}}}))); });
    Bytes printer = EditorRig::image({{0x20, {7}}});
    rig.actAsPrinter(printer);
    compareAndEnd([&] { rig.editor->Receive(); });
}

TEST(ParamEditor, CompareWithThePrinterReceivesItsCurrentImage) {
    EditorRig rig("[InitInfo]\r\nFileName=TYPEA\r\nLanguage=English\r\nPRFileName=params.prm\r\n"
                  "[TYPEA]\r\nOSLanguageMagic=QEL1\r\nInitialMark=AB\r\nSystemName=SYSNAME\r\n");
    rig.open(rig.put("TYPEA_x.bin", EditorRig::image({{0x10, {0, 1}}})));
    Bytes printer = EditorRig::image({{0x10, {0, 1}}, {0x20, {3}}});
    rig.actAsPrinter(printer);
    rig.editor->CompareWithPrinter();
    EXPECT_EQ(rig.host.modes, (std::vector<std::int32_t>{kKindEditorRead}));
    EXPECT_EQ(rig.host.jobs[0].RemoteFileName, "params.prm");
    EXPECT_EQ(marks(*rig.editor), (std::vector<std::pair<std::string, RowMark>>{
                                      {"0010", RowMark::None}, {"0020", RowMark::Removed}}));
    EXPECT_EQ(rig.view.status[4], "Compared with the printer: 0 changed, 0 added, 1 removed");
    // The editor's image is untouched, and nothing was asked.
    EXPECT_EQ(rig.data().Records, (TParams{{0x10, {0, 1}}}));
    EXPECT_FALSE(rig.editor->Modified());

    // A receive that does not complete changes nothing.
    rig.host.transfer = nullptr; // cancelled
    printer = EditorRig::image({{0x30, {}}});
    rig.editor->CompareWithPrinter();
    EXPECT_EQ(rig.view.status[4], "Compared with the printer: 0 changed, 0 added, 1 removed");
}

TEST(ParamEditor, TheNewestBackupOfThePrinterOpensAsAFile) {
    EditorRig rig;
    // None yet: said, with the folder it looks in.
    rig.editor->OpenNewestBackup();
    const std::filesystem::path folder = rig.dir.path() / "backups" / "printer";
    EXPECT_EQ(rig.dialogs.messages.back().text,
              "このプリンタのバックアップはまだありません。\n" + text::displayPath(folder));
    EXPECT_TRUE(rig.view.title.empty());

    // The send keeps them; the newest opens (no question: no image yet).
    Bytes printer = EditorRig::image({{0x10, {0, 7}}});
    rig.actAsPrinter(printer);
    rig.editor->NewImage();
    rig.editor->Clock = [] { return LocalDateTime{2006, 7, 21, 5, 10, 28, 5}; };
    rig.editor->Send();
    rig.editor->Send();
    ASSERT_TRUE(std::filesystem::exists(folder / "20060721-102805-2.prm"));
    const std::size_t asked = rig.dialogs.messages.size();
    rig.editor->OpenNewestBackup();
    EXPECT_EQ(rig.dialogs.messages.size(), asked + 1); // "discard the list?"
    EXPECT_EQ(rig.dialogs.messages.back().caption, "開く");
    EXPECT_EQ(rig.editor->File().Tail(), std::filesystem::path("20060721-102805-2.prm"));
    EXPECT_TRUE(rig.editor->File().HasFileName());
    // The second backup holds what the first send left on the printer.
    EXPECT_TRUE(rig.data().Records.empty());
    EXPECT_EQ(rig.data().ImageSize, TQELParamData::kNewImageSize);

    // Cancel at the question keeps the image.
    rig.open(rig.put("TYPEA_k.bin", EditorRig::image({{0x20, {1}}})));
    rig.dialogs.answers = {Answer::Cancel};
    rig.editor->OpenNewestBackup();
    EXPECT_EQ(rig.rowIds(), (std::vector<std::string>{"0020"}));
}

TEST(ParamEditor, CommunicationTypeSwitchRoutesTheEntries) {
    EditorRig rig;
    std::vector<LanOperation> lan;
    rig.editor->RunLanOperation = [&](LanOperation op) { lan.push_back(op); };
    rig.editor->ToggleCommType();
    EXPECT_EQ(rig.editor->CommType(), 1);
    EXPECT_EQ(rig.view.status[3], "通信設定： ＵＤＰ");
    EXPECT_EQ(rig.view.commType, 1);
    rig.editor->ReceiveEntry();
    rig.editor->SendEntry();
    EXPECT_EQ(lan, (std::vector<LanOperation>{LanOperation::ParameterReceive,
                                              LanOperation::ParameterSend}));
    EXPECT_TRUE(rig.host.modes.empty());
    rig.editor->ToggleCommType();
    EXPECT_EQ(rig.editor->CommType(), 0);
    EXPECT_EQ(rig.view.status[3], "通信設定： シリアル");
}

TEST(ParamEditor, PrinterNameZeroStopsBeforeAnyTransfer) {
    EditorRig rig("[InitInfo]\r\nFileName=TYPEA\r\nPRFileName=0\r\n"
                  "[TYPEA]\r\nOSLanguageMagic=QEL1\r\nInitialMark=AB\r\nSystemName=SYSNAME\r\n");
    rig.editor->Receive();
    EXPECT_TRUE(rig.host.modes.empty());
    EXPECT_EQ(rig.host.flushes, 0);
    EXPECT_EQ(rig.dialogs.messages.back().caption, "ファイル名確認");
}

TEST(ParamEditor, StoredColumnWidthsFallBackToTheDesign) {
    const std::array<int, 6> design = {64, 256, 50, 160, 50, 50};
    const std::pair<const char*, std::array<int, 6>> cases[] = {
        {"", design},
        {"70,200,40,100,30,30", {70, 200, 40, 100, 30, 30}},
        {"70, 200 ,40,100,30,30", {70, 200, 40, 100, 30, 30}},
        {"70,200,40,100,30", design},        // five entries
        {"70,200,40,100,30,30,9", design},   // seven
        {"70,x,40,100,30,30", design},       // not a number
        {"70,-1,40,100,30,30", design},      // negative
        {"70,,40,100,30,30", design},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseColumnWidths(text), want);
    }
    EXPECT_EQ(JoinColumnWidths(design), "64,256,50,160,50,50");
}

} // namespace
} // namespace qel::test
