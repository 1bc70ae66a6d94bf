// Compare with...: the list marks how the editor's image differs from a
// reference image, a file or what the printer holds now. The comparison is
// the one the parameter send and qeltool diff use (ImageCompare.h).

#include "core/editor/ParamEditor.h"

#include "core/common/Dialogs.h"
#include "core/common/FileIo.h"
#include "core/common/Language.h"
#include "core/text/Cp932.h"

namespace qel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCompareFilter =
    "バイナリファイル(*.bin)|*.bin|パラメータファイル(*.prm)|*.prm|"
    "すべてのファイル(*.*)|*.*";

} // namespace

void TParamEditor::CompareWithFile() {
    if (!file_.HasImage()) {
        return;
    }
    FileDialogRequest request;
    request.title = pickText(Language(), "比較するファイル", "File to compare with");
    request.filter = kCompareFilter;
    request.defaultExt = "bin";
    request.initialDir = file_.Folder();
    if (const auto chosen = dialogs_.openFile(request)) {
        CompareWithFile(*chosen);
    }
}

void TParamEditor::CompareWithFile(const fs::path& path) {
    if (!file_.HasImage()) {
        return;
    }
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!readWholeFileUpTo(path, TQELParamData::kMaxImageFileBytes, bytes, &reason)) {
        fileError("ファイルを開けませんでした。", path, reason);
        return;
    }
    compareWith(std::move(bytes), text::displayPath(path.filename()));
}

void TParamEditor::CompareWithPrinter() {
    if (!file_.HasImage()) {
        return;
    }
    std::optional<std::vector<std::uint8_t>> received = transfers_.Receive();
    if (!received) {
        return; // the transfer has told why, or it was cancelled
    }
    compareWith(std::move(*received), pickText(Language(), "プリンタ", "the printer"));
}

void TParamEditor::compareWith(std::vector<std::uint8_t> bytes, std::string name) {
    TQELParamData reference(Language());
    if (const ImageResult parsed = reference.ParseImage(std::move(bytes), currentTypeData_);
        !parsed.Ok()) {
        // The list keeps whatever comparison it showed.
        dialogs_.message(parsed.Message, kImageErrorCaption, Buttons::Ok, Icon::Error);
        return;
    }
    reference_ = std::move(reference);
    referenceName_ = std::move(name);
    RefillList();
}

void TParamEditor::endComparison() {
    if (!reference_ && !comparison_) {
        return;
    }
    reference_.reset();
    referenceName_.clear();
    comparison_.reset();
    view_.SetStatusText(4, {});
}

} // namespace qel
