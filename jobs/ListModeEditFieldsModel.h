#pragma once

#include <QAbstractItemModel>
#include <QPointer>

class OcrImgItem;

// The list-mode fields of one item, for the field editor: edit, add and
// remove fields; every change is stored in the open project at once.
class ListModeEditFieldsModel : public QAbstractItemModel
{
    Q_OBJECT
    Q_PROPERTY(OcrImgItem* item READ item WRITE setItem NOTIFY itemChanged)

public:
    enum Roles { SidRole = Qt::UserRole + 1, FtextRole, ConfRole };

    explicit ListModeEditFieldsModel(QObject* parent = nullptr);

    OcrImgItem* item() const { return m_item; }
    // Stores the item; the model is not reset (QML sets it at creation).
    void setItem(OcrImgItem* item);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void saveField(int index, QString text);
    Q_INVOKABLE void addField(QString text);
    Q_INVOKABLE void removeField(int index);

signals:
    void itemChanged();

private:
    bool validRow(int row) const;

    QPointer<OcrImgItem> m_item;
};
