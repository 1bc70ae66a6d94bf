#include "gui/editor/ParamListModel.h"

#include "gui/text/QtText.h"

#include <QColor>

namespace qel {

const QColor ParamListModel::kInRange(175, 175, 255);
const QColor ParamListModel::kOutOfRange(255, 175, 175);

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
    // Rows are made from their records as they are drawn: only the rows in
    // view are ever asked for.
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return text::fromCp932(editor_.RowText(row, index.column()));
    case Qt::CheckStateRole:
        if (index.column() == 0) {
            return editor_.List().Checked(row) ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    case Qt::BackgroundRole:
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
    if (index.column() == 0) {
        f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

QVariant ParamListModel::headerData(int section, Qt::Orientation orientation, int role) const {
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
