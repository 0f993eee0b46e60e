#include "RecentProjectsModel.h"

#include "AppFolders.h"
#include "FileLock.h"
#include "OcrProjectDb.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

QString displayTime(const QDateTime& time)
{
    return QLocale::system().toString(time.toLocalTime(), QLocale::ShortFormat);
}

// Fills created and detail from the manifest beside the project file; an
// unreadable manifest, or one that is not a JSON object, changes nothing.
void readManifest(const QString& projectPath, RecentProjectEntry* entry)
{
    // A manifest lists image names; one larger than this is no manifest of
    // ours, and is not read into memory.
    constexpr qint64 kMaxManifestBytes = 16 * 1024 * 1024;
    QFile file(projectPath + QStringLiteral(".manifest"));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxManifestBytes)
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(kMaxManifestBytes));
    if (!doc.isObject())
        return;
    const QJsonObject manifest = doc.object();
    // A project without a settings row has no "created" member; showing the
    // start of 1970 would be wrong, so the file time stays in its place.
    const qint64 created = static_cast<qint64>(manifest.value(QStringLiteral("created")).toDouble(0));
    if (created > 0)
        entry->created = displayTime(QDateTime::fromSecsSinceEpoch(created, Qt::UTC));
    entry->detail = manifest.value(QStringLiteral("detail")).toString();
}

} // namespace

RecentProjectsModel::RecentProjectsModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_entries(listProjects())
{
}

QList<RecentProjectEntry> RecentProjectsModel::listProjects()
{
    QList<RecentProjectEntry> entries;
    const QFileInfoList files = projectsDir().entryInfoList(
        QStringList{QStringLiteral("*.brindpro")}, QDir::Files, QDir::Time);
    for (const QFileInfo& file : files) {
        RecentProjectEntry entry;
        entry.fn = file.fileName();
        entry.modified = displayTime(file.lastModified());
        entry.created = entry.modified;
        readManifest(file.absoluteFilePath(), &entry);
        entry.name = projectName(entry.fn);
        // Held by a process other than this one: loading it would be refused.
        entry.inUse = !OcrProjectDb::instance(false)->isOpenProject(file.absoluteFilePath())
                      && FileLock::isLockedByAnyone(file.absoluteFilePath());
        entries.append(entry);
    }
    return entries;
}

QString RecentProjectsModel::projectName(const QString& fileName)
{
    if (OcrProjectDb::isUnnamedProjectFile(fileName))
        return QString();
    QString name = QFileInfo(fileName).fileName();
    if (name.endsWith(QLatin1String(".brindpro")))
        name.chop(9);
    return name;
}

void RecentProjectsModel::deleteProjectFiles(const QString& fileName)
{
    OcrProjectDb::instance(false)->deleteProjectUnlessOpen(projectsDir().absoluteFilePath(fileName), true);
}

QString RecentProjectsModel::openProjectRefusal()
{
    return QStringLiteral("This project is open and cannot be deleted.");
}

int RecentProjectsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_entries.size();
}

QVariant RecentProjectsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.column() != 0 || index.row() < 0
        || index.row() >= m_entries.size())
        return QVariant();
    const RecentProjectEntry& entry = m_entries.at(index.row());
    switch (role) {
    case CreatedRole:
        return entry.created;
    case ModifiedRole:
        return entry.modified;
    case DetailRole:
        return entry.detail;
    case FnRole:
        return entry.fn;
    case SidRole:
        return index.row();
    case NameRole:
        return entry.name;
    case InUseRole:
        return entry.inUse;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> RecentProjectsModel::roleNames() const
{
    return {
        {CreatedRole, "created"},
        {ModifiedRole, "modified"},
        {DetailRole, "detail"},
        {FnRole, "fn"},
        {SidRole, "sid"},
        {NameRole, "name"},
        {InUseRole, "inUse"},
    };
}

QString RecentProjectsModel::projectNameError(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("A project needs a name.");
    if (trimmed.contains(QLatin1Char('/')) || trimmed.contains(QChar(0)))
        return QStringLiteral("A project name cannot hold \"/\".");
    if (trimmed.startsWith(QLatin1Char('.')))
        return QStringLiteral("A project name cannot begin with \".\".");
    // The file name must fit the file system's 255 bytes with its suffix.
    if (QFile::encodeName(trimmed + QStringLiteral(".brindpro.manifest")).size() > 255)
        return QStringLiteral("This name is too long.");
    if (OcrProjectDb::isUnnamedProjectFile(trimmed + QStringLiteral(".brindpro")))
        return QStringLiteral("This name is kept for projects the program names itself.");
    return QString();
}

QString RecentProjectsModel::rename(int row, const QString& name)
{
    if (row < 0 || row >= m_entries.size())
        return QString();
    const QString error = projectNameError(name);
    if (!error.isEmpty())
        return error;
    const QString fn = name.trimmed() + QStringLiteral(".brindpro");
    RecentProjectEntry& entry = m_entries[row];
    if (fn == entry.fn)
        return QString();
    const QDir dir = projectsDir();
    const QString refusal =
        OcrProjectDb::instance(false)->renameProjectUnlessOpen(dir.absoluteFilePath(entry.fn), dir.absoluteFilePath(fn));
    if (!refusal.isEmpty())
        return refusal;
    entry.fn = fn;
    entry.name = projectName(fn);
    emit dataChanged(index(row, 0), index(row, 0), {FnRole, NameRole});
    return QString();
}

QString RecentProjectsModel::remove(int row)
{
    if (row < 0 || row >= m_entries.size())
        return QString();
    const QString fn = m_entries.at(row).fn;
    // On Linux an open file can be deleted: the project open here or in
    // another instance of the program would lose its file while its
    // connection still writes into the unlinked inode.
    if (!OcrProjectDb::instance(false)->deleteProjectUnlessOpen(projectsDir().absoluteFilePath(fn), true))
        return openProjectRefusal();
    beginRemoveRows(QModelIndex(), row, row);
    m_entries.removeAt(row);
    endRemoveRows();
    // Every row below moved up, so every sid from here on changed; a view that
    // kept an old sid would delete the wrong project on its next "Remove".
    if (row < m_entries.size())
        emit dataChanged(index(row, 0), index(m_entries.size() - 1, 0));
    return QString();
}
