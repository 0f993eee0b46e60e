#include "OcrLangsModel.h"

#include "OcrLangDb.h"

OcrLangsModel::OcrLangsModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_langDb(new OcrLangDb(this))
{
    searchData(QString());
}

int OcrLangsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_keys.size();
}

QVariant OcrLangsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_keys.size())
        return QVariant();
    switch (role) {
    case RowRole:
        return index.row();
    case KeyRole:
        return m_keys.at(index.row());
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> OcrLangsModel::roleNames() const
{
    return {{RowRole, "row"}, {KeyRole, "key"}};
}

void OcrLangsModel::searchData(const QString& text)
{
    if (!m_keys.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, m_keys.size() - 1);
        m_keys.clear();
        endRemoveRows();
    }
    const QStringList found = m_langDb->searchKeys(text);
    if (!found.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, found.size() - 1);
        m_keys = found;
        endInsertRows();
    }
}

void OcrLangsModel::refreshData(int first, int last)
{
    if (m_keys.isEmpty())
        return;
    first = qBound(0, first, m_keys.size() - 1);
    last = qBound(first, last, m_keys.size() - 1);
    emit dataChanged(index(first), index(last));
}
