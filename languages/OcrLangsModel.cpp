/*
 * Backs the language list with one row per catalogue key and a download state per key, drawing on
 * three sources. OcrLangDb gives the keys, names and the installed check; the LanguageDownloads
 * set reports start, progress and end; the file system is looked at again when a download ends or
 * a refresh is asked. m_keys and m_installed are parallel by row and are replaced together in
 * searchData, while m_downloads is keyed by language, so a search keeps it. Every download state
 * change goes through setDownload, which compares the stored and new Download and announces only
 * the roles that differ.
 */
#include "OcrLangsModel.h"

#include "LanguageDownloads.h"
#include "OcrLangDb.h"

OcrLangsModel::OcrLangsModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_langDb(new OcrLangDb(this))
    , m_downloadSet(new LanguageDownloads(this))
{
    // The set emits these on its owner's thread, so the slots run directly, in the order the set
    // reports.
    connect(m_downloadSet, &LanguageDownloads::started, this, &OcrLangsModel::downloadStarted);
    connect(m_downloadSet, &LanguageDownloads::progress, this, &OcrLangsModel::downloadProgress);
    connect(m_downloadSet, &LanguageDownloads::ended, this, &OcrLangsModel::downloadEnded);
    // Lists every key at once; a catalogue that cannot be read leaves the list empty.
    searchData(QString());
}

OcrLangsModel::~OcrLangsModel()
{
    // NOTE: the downloads go first, while this model is whole; they stop and
    // join their threads without reporting to it.
    delete m_downloadSet;
}

bool OcrLangsModel::startDownload(const QString& key)
{
    // The English name goes into failure texts; it is empty for a key not in the catalogue.
    return m_downloadSet->start(key, m_langDb->autoDownloadUrl(key), m_langDb->langFilePath(key),
                                m_langDb->engName(key));
}

void OcrLangsModel::stopDownloads()
{
    m_downloadSet->stopAll();
}

int OcrLangsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_keys.size();
}

QVariant OcrLangsModel::data(const QModelIndex& index, int role) const
{
    // Rejects an index from before a search replaced the rows.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_keys.size())
        return QVariant();
    const QString& key = m_keys.at(index.row());
    switch (role) {
    case RowRole:
        return index.row();
    case KeyRole:
        return key;
    case InstalledRole:
        return m_installed.at(index.row());
    case DownloadStateRole:
        // value() gives a default Download for a key never stored, so such a row reports
        // NotDownloaded (0), progress 0 and empty texts.
        return int(m_downloads.value(key).state);
    case DownloadProgressRole:
        return m_downloads.value(key).progress;
    case DownloadStatusRole:
        return m_downloads.value(key).status;
    case DownloadErrorRole:
        return m_downloads.value(key).error;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> OcrLangsModel::roleNames() const
{
    return {{RowRole, "row"},
            {KeyRole, "key"},
            {InstalledRole, "installed"},
            {DownloadStateRole, "downloadState"},
            {DownloadProgressRole, "downloadProgress"},
            {DownloadStatusRole, "downloadStatus"},
            {DownloadErrorRole, "downloadError"}};
}

void OcrLangsModel::searchData(const QString& text)
{
    // Old rows are removed and new ones inserted in two separate steps; an empty list is skipped,
    // because a removal of rows 0..-1 is not a valid range.
    if (!m_keys.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, m_keys.size() - 1);
        m_keys.clear();
        m_installed.clear();
        endRemoveRows();
    }
    const QStringList found = m_langDb->searchKeys(text);
    if (!found.isEmpty()) {
        beginInsertRows(QModelIndex(), 0, found.size() - 1);
        m_keys = found;
        // Sized to match m_keys so that row indexes line up in both.
        m_installed.resize(found.size());
        for (int row = 0; row < found.size(); ++row)
            m_installed[row] = m_langDb->isLangExists(found.at(row));
        endInsertRows();
    }
}

void OcrLangsModel::refreshData(int first, int last)
{
    if (m_keys.isEmpty())
        return;
    // With 10 rows, refreshData(-3, 50) covers rows 0..9; with first after last, as in (7, 2),
    // last becomes 7 and only row 7 is covered.
    first = qBound(0, first, m_keys.size() - 1);
    last = qBound(first, last, m_keys.size() - 1);
    for (int row = first; row <= last; ++row)
        lookForFile(row);
    // No roles given, so views read every role of these rows.
    emit dataChanged(index(first), index(last));
}

void OcrLangsModel::refreshInstalled()
{
    for (int row = 0; row < m_keys.size(); ++row) {
        if (lookForFile(row))
            announce(row, {InstalledRole});
    }
}

// True when the installed state of row changed.
bool OcrLangsModel::lookForFile(int row)
{
    const bool installed = m_langDb->isLangExists(m_keys.at(row));
    // An unchanged row returns false, so no signal is sent for it.
    if (m_installed.at(row) == installed)
        return false;
    m_installed[row] = installed;
    return true;
}

void OcrLangsModel::announce(int row, const QVector<int>& roles)
{
    if (!roles.isEmpty())
        emit dataChanged(index(row), index(row), roles);
}

void OcrLangsModel::downloadStarted(const QString& key)
{
    setDownload(key, Download{Downloading, 0, QString(), QString()});
}

void OcrLangsModel::downloadProgress(const QString& key, int progress, const QString& status)
{
    Download download = m_downloads.value(key);
    // A progress report for a key that is not Downloading, whether ended or never started, is
    // dropped.
    if (download.state != Downloading)
        return;
    // A value of 130, for example, is stored as 100.
    download.progress = qBound(0, progress, 100);
    download.status = status;
    setDownload(key, download);
}

void OcrLangsModel::downloadEnded(const QString& key, bool failed, const QString& error)
{
    // Keeps the last progress and status; an error text is kept only for a failure.
    Download download = m_downloads.value(key);
    download.state = failed ? DownloadFailed : Downloaded;
    download.error = failed ? error : QString();
    setDownload(key, download, true);
}

void OcrLangsModel::setDownload(const QString& key, const Download& download, bool lookAgain)
{
    // For a key never stored this is the default Download, so the first store announces every
    // field that differs from the defaults.
    const Download before = m_downloads.value(key);
    m_downloads.insert(key, download);
    // A key hidden by the current search still stores its state but announces nothing; data()
    // reads that state when the row is shown again.
    const int row = m_keys.indexOf(key);
    if (row < 0)
        return;
    QVector<int> roles;
    if (lookAgain && lookForFile(row))
        roles << InstalledRole;
    if (before.state != download.state)
        roles << DownloadStateRole;
    if (before.progress != download.progress)
        roles << DownloadProgressRole;
    if (before.status != download.status)
        roles << DownloadStatusRole;
    if (before.error != download.error)
        roles << DownloadErrorRole;
    announce(row, roles);
}
