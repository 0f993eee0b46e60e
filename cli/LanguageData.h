#pragma once

#include "FileLock.h"

#include <QString>
#include <QStringList>

// Finds the language data files of a conversion before any work starts.
//
// A language is looked for, in this order, in the program's language data
// folder, in the folder given with --tessdata, in $TESSDATA_PREFIX and in the
// engine's default folder where apt installs languages; the
// two base languages the program carries (eng, osd) are taken from the
// program itself when no folder has them. The engine reads all languages of
// one recognition from one folder, so when they come from several places a
// private folder of links (and copies of the carried files) is made for the
// run ("convert-<pid>-tessdata" in the private temporary folder) and removed
// afterwards; a lock on the file beside it tells that the run is alive.
class LanguageData
{
public:
    // The folders searched, in order (missing ones left out).
    static QStringList searchFolders(const QString& tessdataOption);

    // Resolves keys; false with *error naming every missing language.
    bool resolve(const QStringList& keys, const QString& tessdataOption, QString* error);

    // The folder to hand to the engine.
    QString dataPath() const { return m_dataPath; }
    // Removes the private folder, if one was made.
    void removePrivateFolder();

private:
    bool makePrivateFolder(const QStringList& keys, const QStringList& found, QString* error);

    QString m_dataPath;
    QString m_privateFolder;
    FileLock m_folderLock; // on m_privateFolder + ".lock", held while the folder is in use
};
