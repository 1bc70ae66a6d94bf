#pragma once
// The parameter list as an item model: a view over the editor's rows, in
// their displayed order, each made from its record when it is drawn. A
// refill or a new order is one model reset; the check boxes are the only
// thing the user changes through it.

#include "core/editor/ParamEditor.h"

#include <QAbstractTableModel>
#include <string>
#include <vector>

namespace qel {

class ParamListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // A view of `editor`'s rows, which it reads and ticks through the editor.
    explicit ParamListModel(TParamEditor& editor, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

    // The rows were rebuilt or reordered.
    void reset();

    static const QColor kInRange;    // light blue
    static const QColor kOutOfRange; // light red
    // Compare with...: the text colour of a row that differs from the
    // reference (the background keeps the range colour), and the mark in the
    // row header, which the list shows only while it compares ("+" added,
    // "*" changed, "-" only in the reference; nothing for the others).
    static const QColor kAdded;   // green
    static const QColor kChanged; // dark orange
    static const QColor kRemoved; // grey, struck through
    static QString MarkText(RowMark mark);

private:
    TParamEditor& editor_;
};

} // namespace qel
