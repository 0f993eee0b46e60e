#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The catalogue of recognition languages: for each language key ("eng",
// "chi_sim") its English name and its name in its own language, whether its
// data file is installed, and which keys match a search text.
//
// The catalogue is the resource ":/qrc/ocrlangfile.db", read through a
// working copy in the private temporary folder that is made once per
// process. The connection and the two name caches are process-wide; an
// OcrLangDb object holds no state, so any number of them may exist.
class OcrLangDb : public QObject
{
    Q_OBJECT

public:
    explicit OcrLangDb(QObject* parent = nullptr);

    // English name of key; empty for a key not in the catalogue.
    Q_INVOKABLE QString engName(const QString& key) const;
    // The language's own name for itself; empty for a key not in the catalogue.
    Q_INVOKABLE QString nativeName(const QString& key) const;
    // Absolute path of the language data folder, created when missing.
    Q_INVOKABLE QString tdataPath() const;
    // Absolute path of "<key>.traineddata" in the program's language data
    // folder, where downloads go.
    Q_INVOKABLE QString langFilePath(const QString& key) const;
    // Whether the language is installed: a file at langFilePath(key), or
    // one in the system's language data folder (systemTessdataDir()).
    Q_INVOKABLE bool isLangExists(const QString& key) const;

    // Service addresses of a key's data file: the automatic download
    // (base + "/tdata.php?k=" + key) and the manual one
    // (base + "/download/tessdata_best/" + key + ".traineddata").
    Q_INVOKABLE QString autoDownloadUrl(const QString& key) const;
    Q_INVOKABLE QString manualDownloadUrl(const QString& key) const;

    // Keys whose English or native name contains text (SQL LIKE, so ASCII
    // letters match in any case and "%" and "_" are wildcards; an empty text
    // matches all), installed languages first, each group by English name.
    // Empty when the catalogue cannot be read.
    QStringList searchKeys(const QString& text) const;

    // The catalogue resource and the path of its working copy.
    static QString resourcePath();
    static QString workingCopyPath();
};
