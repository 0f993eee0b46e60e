#pragma once

#include <QAbstractListModel>
#include <QStringList>

class OcrLangDb;

// The language list of the language settings dialog: one row per language
// key, in the order OcrLangDb::searchKeys gives them (installed first).
class OcrLangsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles {
        RowRole = 257, // "row": the row number
        KeyRole = 260, // "key": the language key
    };

    // Lists every catalogue language.
    explicit OcrLangsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the list with the keys matching text (all keys for an empty text).
    Q_INVOKABLE void searchData(const QString& text);
    // Tells views that rows first..last changed (all roles), for example
    // after a language was installed.
    Q_INVOKABLE void refreshData(int first, int last);

    QStringList keys() const { return m_keys; }

private:
    OcrLangDb* m_langDb;
    QStringList m_keys;
};
