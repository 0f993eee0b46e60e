#pragma once

#include "LanguageDownloads.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>
#include <QVector>

class OcrLangDb;

// The language list of the language settings dialog: one row per language
// key, in the order OcrLangDb::searchKeys gives them (installed first).
//
// Besides the key, each row tells whether the language's data file is
// installed and how a download of it started from the list is doing, so
// that views bind to the row instead of keeping that state themselves. The
// list runs its downloads through its own LanguageDownloads (startDownload),
// which reports their start, progress and end here; the rows that change
// are announced with dataChanged for exactly the roles that changed.
// Download states are kept by key, so they survive a search that hides the
// row and shows it again. Downloads still running when the list goes away
// are stopped, and the list waits for their threads.
class OcrLangsModel : public QAbstractListModel
{
    Q_OBJECT
    // The downloads started from this list (their threads, how many run).
    Q_PROPERTY(LanguageDownloads* downloads READ downloads CONSTANT)

public:
    enum Roles {
        RowRole = 257,              // "row": the row number
        KeyRole = 260,              // "key": the language key
        InstalledRole = 261,        // "installed": its data file is in the language folder
        DownloadStateRole,          // "downloadState": a DownloadState
        DownloadProgressRole,       // "downloadProgress": 0..100 of the running download
        DownloadStatusRole,         // "downloadStatus": speed and size text of the download
        DownloadErrorRole,          // "downloadError": why the download failed, else empty
    };

    // What became of the download of a row's language started from this list.
    enum DownloadState {
        NotDownloaded = 0, // none was started
        Downloading,       // started and not ended yet
        DownloadFailed,    // ended with an error
        Downloaded,        // ended without an error
    };
    Q_ENUM(DownloadState)

    // Lists every catalogue language.
    explicit OcrLangsModel(QObject* parent = nullptr);
    ~OcrLangsModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the list with the keys matching text (all keys for an empty text).
    Q_INVOKABLE void searchData(const QString& text);
    // Tells views that rows first..last changed (all roles), for example
    // after a language was installed; their installed state is read again.
    Q_INVOKABLE void refreshData(int first, int last);

    // Looks again for the data file of every listed language (a file copied
    // into the language folder by hand) and announces the rows that changed.
    Q_INVOKABLE void refreshInstalled();

    // Downloads key's data file from the language service into the language
    // folder. False when a download of key was already started from this
    // list (a failed one is not tried again; the row offers the manual
    // download).
    Q_INVOKABLE bool startDownload(const QString& key);
    // Stops every running download and waits for it; their rows show them failed.
    Q_INVOKABLE void stopDownloads();
    LanguageDownloads* downloads() const { return m_downloadSet; }

    // A download of key's data file started: progress 0, no status, no error.
    Q_INVOKABLE void downloadStarted(const QString& key);
    // Progress of key's running download; ignored once it has ended.
    Q_INVOKABLE void downloadProgress(const QString& key, int progress, const QString& status);
    // Key's download ended, failed with error or not; the file is looked for again.
    Q_INVOKABLE void downloadEnded(const QString& key, bool failed, const QString& error);

    QStringList keys() const { return m_keys; }

private:
    struct Download {
        DownloadState state = NotDownloaded;
        int progress = 0;
        QString status;
        QString error;
    };

    // Stores key's download state and announces its row with the roles that
    // changed; lookAgain also looks for the data file again.
    void setDownload(const QString& key, const Download& download, bool lookAgain = false);
    bool lookForFile(int row);
    void announce(int row, const QVector<int>& roles);

    OcrLangDb* m_langDb;
    LanguageDownloads* m_downloadSet;
    QStringList m_keys;
    QVector<bool> m_installed; // by row, as last looked for
    QHash<QString, Download> m_downloads;
};
