/*
 * Serves the editor's rows to a Qt view without storing any of them. Row counts come from the
 * editor's list size. Each cell's text, tick, colours, font and tooltip are computed on request
 * from the editor and its list. Column 0 carries the check box, and a tick goes through setData
 * into the editor's SetRowChecked. While a comparison runs, each row's mark picks its text colour,
 * its font, its tooltip with the reference value and its row-header sign. After the editor
 * rebuilds or reorders its rows, reset() is what makes views ask again.
 */
#include "gui/editor/ParamListModel.h"

#include "core/common/Language.h"
#include "gui/text/QtText.h"

#include <QColor>
#include <QFont>

namespace qel {

const QColor ParamListModel::kInRange(175, 175, 255);
const QColor ParamListModel::kOutOfRange(255, 175, 175);
const QColor ParamListModel::kAdded(0, 120, 0);
const QColor ParamListModel::kChanged(170, 85, 0);
const QColor ParamListModel::kRemoved(120, 120, 120);

// Maps a mark to its row-header sign; None falls through to an empty string, so an unmarked row
// shows a blank header.
QString ParamListModel::MarkText(RowMark mark) {
    switch (mark) {
    case RowMark::Added:
        return QStringLiteral("+");
    case RowMark::Changed:
        return QStringLiteral("*");
    case RowMark::Removed:
        return QStringLiteral("-");
    case RowMark::None:
        break;
    }
    return {};
}

ParamListModel::ParamListModel(TParamEditor& editor, QObject* parent)
    : QAbstractTableModel(parent), editor_(editor) {}

int ParamListModel::rowCount(const QModelIndex& parent) const {
    // Only the root has rows; any valid parent gets zero, so a view never treats a row as a tree
    // node.
    return parent.isValid() ? 0 : static_cast<int>(editor_.List().Size());
}

int ParamListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ParamListModel::data(const QModelIndex& index, int role) const {
    // A row at or past the list's current size gives an empty value instead of reading out of
    // range.
    if (!index.isValid() || index.row() >= static_cast<int>(editor_.List().Size())) {
        return {};
    }
    // Rows are made from their records as they are drawn: only the rows in
    // view are ever asked for.
    const auto row = static_cast<std::size_t>(index.row());
    const ParamList& list = editor_.List();
    switch (role) {
    case Qt::DisplayRole:
        // The cell text is converted from CP932 on every draw; nothing is cached here.
        return text::fromCp932(editor_.RowText(row, index.column()));
    case Qt::CheckStateRole:
        if (index.column() == 0) {
            // Only column 0 answers the check role; the other columns return nothing, so no box is
            // drawn there.
            return list.Checked(row) ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    case Qt::ForegroundRole:
        switch (list.MarkOf(row)) {
        case RowMark::Added:
            return kAdded;
        case RowMark::Changed:
            return kChanged;
        case RowMark::Removed:
            return kRemoved;
        case RowMark::None:
            break;
        }
        return {};
    case Qt::FontRole: {
        const RowMark mark = list.MarkOf(row);
        if (mark == RowMark::None) {
            return {};
        }
        QFont font;
        // Added and Changed rows are bold; Removed rows are struck out and not bold. A None row
        // returns nothing above, so it keeps the view's default font.
        font.setBold(mark != RowMark::Removed);
        font.setStrikeOut(mark == RowMark::Removed);
        return font;
    }
    case Qt::ToolTipRole: {
        const std::string& lang = editor_.Language();
        switch (list.MarkOf(row)) {
        case RowMark::Added:
            // The language is read from the editor on every call, so a language change shows up
            // without a reset.
            return text::fromUtf8(
                pickText(lang, "比較先にないデータレコード", "A record the compared image lacks"));
        case RowMark::Changed:
            // A Changed row's tooltip ends with the reference value, converted from CP932.
            return text::fromUtf8(pickText(lang, "比較先の値： ", "Compared image's value: ")) +
                   text::fromCp932(list.ReferenceValueOf(row));
        case RowMark::Removed:
            return text::fromUtf8(pickText(lang, "比較先にだけあるデータレコード（値： ",
                                           "A record only the compared image has (value: ")) +
                   text::fromCp932(list.ReferenceValueOf(row)) + QStringLiteral(")");
        case RowMark::None:
            break;
        }
        return {};
    }
    case Qt::BackgroundRole:
        // The background follows the editor's range colour and ignores the mark, so a differing
        // row keeps its range colour under its mark's text colour.
        switch (editor_.RowColourOf(row)) {
        case RowColour::InRange:
            return kInRange;
        case RowColour::OutOfRange:
            return kOutOfRange;
        case RowColour::Default:
            break;
        }
        return {};
    default:
        return {};
    }
}

bool ParamListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only a tick change in column 0 of an existing row is taken; anything else returns false and
    // the view keeps its old state.
    if (role != Qt::CheckStateRole || index.column() != 0 || !index.isValid() ||
        index.row() >= static_cast<int>(editor_.List().Size())) {
        return false;
    }
    // Any state other than Checked, including PartiallyChecked, unticks the row.
    editor_.SetRowChecked(static_cast<std::size_t>(index.row()),
                          value.value<Qt::CheckState>() == Qt::Checked);
    // Only the check role is reported, so the view redraws that cell's box without asking for its
    // text again.
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags ParamListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A row of a record only the compared image has cannot be ticked.
    const bool record = !index.isValid() ||
                        index.row() >= static_cast<int>(editor_.List().Size()) ||
                        editor_.List().RecordOf(static_cast<std::size_t>(index.row())).has_value();
    // An invalid index or a row past the size still counts as a record, so only a row whose
    // RecordOf is empty, a reference-only row, loses its box.
    if (index.column() == 0 && record) {
        f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

QVariant ParamListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // A vertical header in range shows the row's mark sign; a section out of range goes on to the
    // base class.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(editor_.List().Size())) {
        return MarkText(editor_.List().MarkOf(static_cast<std::size_t>(section)));
    }
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // Column captions come from the editor's language on each call.
    return text::fromUtf8(ColumnCaption(editor_.Language(), section));
}

void ParamListModel::reset() {
    // The model holds no data of its own, so an empty begin/end pair is enough: views drop their
    // cached indexes and ask again. Without it, views would read stale rows after a refill or a
    // new order.
    beginResetModel();
    endResetModel();
}

} // namespace qel
