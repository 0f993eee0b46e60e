/*
 * Shows the fields of one OcrImgItem as a flat, one-column list, with the row number, text and
 * confidence as the roles sid, ftext and conf. Each edit copies the item's field list, changes it
 * and sets it back. It then writes the field through ItemStore, which records the outcome on the
 * item, and notifies views.
 */
#include "ListModeEditFieldsModel.h"

#include "OcrImgItem.h"

#include "ItemStore.h"

ListModeEditFieldsModel::ListModeEditFieldsModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

void ListModeEditFieldsModel::setItem(OcrImgItem* item)
{
    if (m_item == item)
        return;
    m_item = item;
    emit itemChanged();
}

QModelIndex ListModeEditFieldsModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex ListModeEditFieldsModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int ListModeEditFieldsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_item ? 0 : m_item->fieldCount();
}

// One column: views and QAbstractItemModelTester expect the rows' indexes
// (column 0) to lie inside the model.
int ListModeEditFieldsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

bool ListModeEditFieldsModel::validRow(int row) const
{
    // Guards data and every edit: a null item, or a row outside 0 to fieldCount()-1, is ignored.
    return m_item && row >= 0 && row < m_item->fieldCount();
}

QVariant ListModeEditFieldsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !validRow(index.row()))
        return QVariant();
    const OcrImgItemField field = m_item->field(index.row());
    switch (role) {
    case SidRole:
        // sid is the row position, not a stored id, so it shifts when an earlier field is removed.
        return index.row();
    case FtextRole:
        return field.text;
    case ConfRole:
        return field.conf;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ListModeEditFieldsModel::roleNames() const
{
    return {{SidRole, "sid"}, {FtextRole, "ftext"}, {ConfRole, "conf"}};
}

void ListModeEditFieldsModel::saveField(int index, QString text)
{
    if (!validRow(index))
        return;
    QList<OcrImgItemField> fields = m_item->fields();
    fields[index].text = text;
    fields[index].conf = 100; // an edited field counts as certain
    m_item->setFields(fields);
    ItemStore::saveField(m_item, index);
    emit dataChanged(this->index(index, 0), this->index(index, 0));
}

void ListModeEditFieldsModel::addField(QString text)
{
    if (!m_item)
        return;
    QList<OcrImgItemField> fields = m_item->fields();
    // The new field goes last: with three fields it becomes row 3.
    const int row = fields.size();
    OcrImgItemField field;
    field.text = text;
    // The item's list changes between begin and end, so views see the row count grow at that
    // point.
    beginInsertRows(QModelIndex(), row, row);
    fields << field;
    m_item->setFields(fields);
    endInsertRows();
    ItemStore::saveField(m_item, row);
    emit dataChanged(this->index(row, 0), this->index(row, 0));
}

void ListModeEditFieldsModel::removeField(int index)
{
    if (!validRow(index))
        return;
    // Announced before the item's list shrinks, while the row still exists.
    beginRemoveRows(QModelIndex(), index, index);
    QList<OcrImgItemField> fields = m_item->fields();
    fields.removeAt(index);
    m_item->setFields(fields);
    endRemoveRows();
    ItemStore::removeField(m_item, index);
    // The row that now holds the next field is marked changed: removing row 1 of 3 moves the old
    // row 2 there, while removing the last row sends no signal.
    if (index < fields.size())
        emit dataChanged(this->index(index, 0), this->index(index, 0));
}
