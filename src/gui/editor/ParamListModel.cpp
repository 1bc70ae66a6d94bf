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

namespace {

const std::string& columnText(const ListRow& row, int column) {
    switch (column) {
    case 0:
        return row.Texts.DataId;
    case 1:
        return row.Texts.Description;
    case 2:
        return row.Texts.Size;
    case 3:
        return row.Texts.Data;
    case 4:
        return row.Texts.Minimum;
    default:
        return row.Texts.Maximum;
    }
}

} // namespace

ParamListModel::ParamListModel(TParamEditor& editor, QObject* parent)
    : QAbstractTableModel(parent), editor_(editor) {}

int ParamListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(editor_.List().Size());
}

int ParamListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ParamListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(editor_.List().Size())) {
        return {};
    }
    const ListRow& row = editor_.List().Rows()[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return text::fromCp932(columnText(row, index.column()));
    case Qt::CheckStateRole:
        if (index.column() == 0) {
            return row.Checked ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    case Qt::ForegroundRole:
        switch (row.Mark) {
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
        if (row.Mark == RowMark::None) {
            return {};
        }
        QFont font;
        font.setBold(row.Mark != RowMark::Removed);
        font.setStrikeOut(row.Mark == RowMark::Removed);
        return font;
    }
    case Qt::ToolTipRole: {
        const std::string& lang = editor_.Language();
        switch (row.Mark) {
        case RowMark::Added:
            return text::fromUtf8(
                pickText(lang, "比較先にないデータレコード", "A record the compared image lacks"));
        case RowMark::Changed:
            return text::fromUtf8(pickText(lang, "比較先の値： ", "Compared image's value: ")) +
                   text::fromCp932(row.ReferenceValue);
        case RowMark::Removed:
            return text::fromUtf8(pickText(lang, "比較先にだけあるデータレコード（値： ",
                                           "A record only the compared image has (value: ")) +
                   text::fromCp932(row.ReferenceValue) + QStringLiteral(")");
        case RowMark::None:
            break;
        }
        return {};
    }
    case Qt::BackgroundRole:
        switch (row.Colour) {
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
    if (role != Qt::CheckStateRole || index.column() != 0 || !index.isValid() ||
        index.row() >= static_cast<int>(editor_.List().Size())) {
        return false;
    }
    editor_.SetRowChecked(static_cast<std::size_t>(index.row()),
                          value.value<Qt::CheckState>() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags ParamListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A row of a record only the compared image has cannot be ticked.
    const bool record = !index.isValid() ||
                        index.row() >= static_cast<int>(editor_.List().Size()) ||
                        editor_.List().Rows()[static_cast<std::size_t>(index.row())].IsRecord();
    if (index.column() == 0 && record) {
        f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

QVariant ParamListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(editor_.List().Size())) {
        return MarkText(editor_.List().Rows()[static_cast<std::size_t>(section)].Mark);
    }
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return text::fromUtf8(ColumnCaption(editor_.Language(), section));
}

void ParamListModel::reset() {
    beginResetModel();
    endResetModel();
}

} // namespace qel
