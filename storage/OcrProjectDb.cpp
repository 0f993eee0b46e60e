#include "OcrProjectDb.h"

#include "AppConfig.h"
#include "AppFolders.h"
#include "FileLock.h"
#include "Platform.h"
#include "Sqlite3Exception.h"
#include "Sqlite3Record.h"
#include "StorageLog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

const QString kInvalidDb = QStringLiteral("invalid db.");
constexpr int kKeptProjects = 10;

// The store whose operation lock this thread holds, so that a re-entry
// fails instead of deadlocking on the non-recursive lock.
thread_local const OcrProjectDb* t_inside = nullptr;

class InsideMark
{
public:
    explicit InsideMark(const OcrProjectDb* store) { t_inside = store; }
    ~InsideMark() { t_inside = nullptr; }
    InsideMark(const InsideMark&) = delete;
    InsideMark& operator=(const InsideMark&) = delete;
};

// The last error set on this thread: a worker that reports its own failed
// save must not pick up the text another thread's failure wrote meanwhile.
thread_local QString t_lastError;

const QString kReentered = QStringLiteral("the project store was called from inside one of its own operations");

// SQLite's codes for a file it cannot read as a database of ours.
bool meansNotAProject(int code)
{
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

QString fileNameOfSource(const QString& src)
{
    const QUrl url(src);
    if (url.isLocalFile())
        return QFileInfo(url.toLocalFile()).fileName();
    return QFileInfo(src).fileName();
}

} // namespace

OcrProjectDb::OcrProjectDb() = default;


OcrProjectDb::~OcrProjectDb()
{
    std::lock_guard<std::mutex> lock(m_opLock);
    closeLocked();
}

OcrProjectDb* OcrProjectDb::instance(bool openIfNeeded)
{
    static std::mutex instanceMutex;
    std::lock_guard<std::mutex> lock(instanceMutex);
    static OcrProjectDb store;
    if (!openIfNeeded || store.isOpen() || store.m_shutDown.load())
        return &store;
    store.setLastError(kInvalidDb);
    store.openProject(QString());
    return &store;
}

QString OcrProjectDb::schemaScript()
{
    return QStringLiteral(
        "create table ocrmodel(page_dewarp int,detect_tables int,field_cspan int,field_width int,"
        "mainlang varchar,otherlangs varchar,create_time int);"
        "create table ocritem(src varchar PRIMARY KEY NOT NULL,sort int,org_src varchar,is_running int,"
        "is_suc int,err varchar,page_dewarp int,detect_tables int,html varchar,mainlang varchar,"
        "otherlangs varchar,ocrres blob,turn int,turn_by_user int);"
        "create table ocritem_field(iitem int NOT NULL,ifield int NOT NULL,val varchar,conf int,"
        "primary key(iitem, ifield));");
}

QString OcrProjectDb::joinLangs(const QStringList& langs)
{
    return langs.join(QLatin1Char('+'));
}

QStringList OcrProjectDb::splitLangs(const QString& text)
{
    return text.split(QLatin1Char('+'), Qt::SkipEmptyParts);
}

QString OcrProjectDb::newProjectFileName()
{
    static std::mutex generatorLock;
    std::lock_guard<std::mutex> lock(generatorLock);
    static std::mt19937 generator(static_cast<std::mt19937::result_type>(
        QDateTime::currentDateTimeUtc().toSecsSinceEpoch()));
    const QString seed = QStringLiteral("%1-%2")
                             .arg(QDateTime::currentMSecsSinceEpoch())
                             .arg(static_cast<quint32>(generator()));
    return platform::md5Hex(seed) + QStringLiteral(".brindpro");
}

QString OcrProjectDb::lastError() const
{
    return m_lastError.get();
}

void OcrProjectDb::setLastError(const QString& text)
{
    t_lastError = text;
    m_lastError.set(text);
}

QString OcrProjectDb::threadLastError()
{
    return t_lastError;
}

QString OcrProjectDb::filePath() const
{
    return m_path.get();
}

bool OcrProjectDb::isOpenProject(const QString& path) const
{
    const QString open = filePath();
    if (open.isEmpty() || path.isEmpty())
        return false;
    const QFileInfo a(open);
    const QFileInfo b(path);
    if (a.absoluteFilePath() == b.absoluteFilePath())
        return true;
    const QString ca = a.canonicalFilePath();
    return !ca.isEmpty() && ca == b.canonicalFilePath();
}

QByteArray OcrProjectDb::projectKeyBytes()
{
    if (m_key.isEmpty()) {
        QString reason;
        const QByteArray text = AppConfig::projectKey(&reason);
        m_key = QByteArray::fromBase64(text);
        if (m_key.isEmpty())
            setLastError(QStringLiteral("no project key: %1")
                             .arg(reason.isEmpty() ? QStringLiteral("none configured") : reason));
    }
    return m_key;
}

QString OcrProjectDb::notAProjectText(const QString& path)
{
    return QStringLiteral("This file is not an img2text project, or it is damaged: %1.")
        .arg(QDir::toNativeSeparators(path));
}

QString OcrProjectDb::inUseText(const QString& path)
{
    return QStringLiteral("This project is open in another img2text window or converter, so it cannot be "
                          "opened here; close it there first: %1.")
        .arg(QDir::toNativeSeparators(path));
}

bool OcrProjectDb::isUnnamedProjectFile(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}\\.brindpro$"));
    return pattern.match(QFileInfo(fileName).fileName()).hasMatch();
}

void OcrProjectDb::failOpen(OpenFailure failure, const QString& text)
{
    m_openFailure = failure;
    setLastError(text);
}

void OcrProjectDb::removeAbandonedFiles()
{
    const QStringList companions{QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
    // An empty project file nobody holds is what a process killed while
    // creating it left (a project always holds its schema, and a new file
    // is locked before its name appears): it would block its name.
    const QString folder = projectsDir().absolutePath();
    const QFileInfoList files = QDir(folder).entryInfoList(
        QStringList{QStringLiteral("*.brindpro")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : files) {
        if (file.size() != 0)
            continue;
        const QString path = file.absoluteFilePath();
        FileLock lock;
        if (!lock.tryLock(path, FileLock::Exclusive) || QFileInfo(path).size() != 0)
            continue;
        qCInfo(lcStorage).noquote() << "removing an empty project file a killed process left:" << path;
        QFile::remove(path);
        for (const QString& suffix : companions)
            QFile::remove(path + suffix);
    }
    FileLock::removeUnowned(folder, QStringList{QStringLiteral(".creating-*")}, QStringList());
    // The converter's throw-away projects and language folders.
    const QString temp = platform::privateTempDir();
    if (!temp.isEmpty()) {
        FileLock::removeUnowned(temp, QStringList{QStringLiteral("convert-*"), QStringLiteral(".creating-*")},
                                companions + QStringList{QStringLiteral(".manifest")});
    }
}

bool OcrProjectDb::openProject(const QString& fileName, OpenMode mode)
{
    if (t_inside) {
        setLastError(kReentered);
        return false;
    }
    static std::once_flag swept;
    std::call_once(swept, [] { removeAbandonedFiles(); });
    std::lock_guard<std::mutex> lock(m_opLock);
    InsideMark mark(this);
    m_shutDown = false;
    m_openFailure = OpenFailure::None;
    const bool ok = openLocked(fileName, mode);
    if (!ok)
        qCWarning(lcStorage).noquote() << "cannot open project" << fileName << ":" << lastError();
    return ok;
}

bool OcrProjectDb::deleteProjectUnlessOpen(const QString& path, bool withManifest)
{
    if (isOpenProject(path))
        return false;
    // The exclusive lock fails while any process (this one included, through
    // another descriptor) holds the project open; holding it while deleting
    // keeps a second instance from opening the file half-way through.
    FileLock lock;
    if (QFileInfo::exists(path) && !lock.tryLock(path, FileLock::Exclusive))
        return false;
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    if (withManifest)
        QFile::remove(path + QStringLiteral(".manifest"));
    return true;
}

QString OcrProjectDb::renameProjectUnlessOpen(const QString& path, const QString& target)
{
    const QString shownTarget = QDir::toNativeSeparators(target);
    if (isOpenProject(path))
        return QStringLiteral("This project is open here; it can be renamed when another project is open.");
    if (!QFileInfo::exists(path))
        return QStringLiteral("This project file is gone: %1.").arg(QDir::toNativeSeparators(path));
    // Held exclusively for the whole rename, so no process opens the project
    // half-way through (and one that has it open keeps the lock from us).
    FileLock lock;
    if (!lock.tryLock(path, FileLock::Exclusive))
        return QStringLiteral("This project is open in another img2text window or converter, so it cannot be "
                              "renamed; close it there first.");
    // The new name is claimed atomically, so two renames to one name cannot
    // both succeed, then the project file replaces the empty claim.
    FileLock claim;
    QString error;
    bool exists = false;
    if (!claim.createLocked(target, 0600, &error, &exists)) {
        if (exists)
            return QStringLiteral("A project of this name exists already: %1.").arg(shownTarget);
        return QStringLiteral("The project cannot be renamed to %1 (%2).").arg(shownTarget, error);
    }
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0) {
        const int err = errno;
        QFile::remove(target);
        return QStringLiteral("The project cannot be renamed to %1 (%2).")
            .arg(shownTarget, QString::fromLocal8Bit(strerror(err)));
    }
    // The companions follow the file; a stale one under the new name would
    // be taken for the renamed project's.
    for (const char* suffix : {"-wal", "-shm", ".manifest"}) {
        const QString from = path + QLatin1String(suffix);
        const QString to = target + QLatin1String(suffix);
        QFile::remove(to);
        if (QFileInfo::exists(from) && !QFile::rename(from, to))
            qCWarning(lcStorage).noquote() << "rename of" << from << "failed";
    }
    return QString();
}

void OcrProjectDb::pruneProjects(const QString& folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(
        QStringList{QStringLiteral("*.brindpro")}, QDir::Files, QDir::Time);
    int kept = 0;
    for (const QFileInfo& file : files) {
        const QString path = file.absoluteFilePath();
        // A project the user named (a converter's --project NAME, a project
        // saved under a name) is the user's to delete, never the prune's.
        if (!isUnnamedProjectFile(path))
            continue;
        if (isOpenProject(path)) {
            ++kept;
            continue;
        }
        // An empty file is one a killed start left behind (a project always
        // holds its schema): it is no project and is not counted. One that
        // is locked is another process's project in the making.
        if (file.size() == 0) {
            if (!FileLock::isLockedByAnyone(path))
                deleteProjectUnlessOpen(path, false);
            continue;
        }
        if (kept < kKeptProjects) {
            ++kept;
            continue;
        }
        // A project another instance has open stays; it is counted as kept.
        if (!deleteProjectUnlessOpen(path, false))
            ++kept;
    }
}

// Removes what a failed start of a new project file left behind.
void OcrProjectDb::removeFailedProjectFile(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

bool OcrProjectDb::lockProjectFile(FileLock* lock, const QString& path, OpenMode mode, bool* created)
{
    *created = false;
    for (int attempt = 0; attempt < 4; ++attempt) {
        QString error;
        bool exists = false;
        if (lock->createLocked(path, 0600, &error, &exists)) {
            *created = true;
            return true;
        }
        if (!exists) {
            failOpen(OpenFailure::Other, QStringLiteral("The project file cannot be created: %1 (%2).")
                                             .arg(QDir::toNativeSeparators(path), error));
            return false;
        }
        if (QFileInfo(path).isDir()) {
            failOpen(OpenFailure::NotAProject, notAProjectText(path));
            return false;
        }
        if (!lock->tryLock(path, FileLock::Exclusive, &error)) {
            if (!QFileInfo::exists(path))
                continue; // removed in the meantime: create it afresh
            if (FileLock::isLockedByAnyone(path)) {
                failOpen(OpenFailure::InUse, inUseText(path));
                qCInfo(lcStorage).noquote() << "project in use elsewhere:" << path << error;
            } else {
                failOpen(OpenFailure::Other, QStringLiteral("The project file cannot be opened: %1 (%2).")
                                                 .arg(QDir::toNativeSeparators(path), error));
            }
            return false;
        }
        // An empty file nobody held is what a kill during creation left: it
        // is no one's project, and its name is free again.
        if (QFileInfo(path).size() == 0) {
            *created = true;
            return true;
        }
        if (mode == CreateOnly) {
            lock->unlock();
            failOpen(OpenFailure::Exists, QStringLiteral("A project file of this name exists already: %1.")
                                              .arg(QDir::toNativeSeparators(path)));
            return false;
        }
        return true;
    }
    failOpen(OpenFailure::Other, QStringLiteral("The project file cannot be opened: %1.")
                                     .arg(QDir::toNativeSeparators(path)));
    return false;
}

bool OcrProjectDb::openLocked(const QString& fileName, OpenMode mode)
{
    const QByteArray key = projectKeyBytes();
    if (key.isEmpty()) {
        m_openFailure = OpenFailure::Other;
        closeLocked();
        return false;
    }
    const bool startsNew = fileName.isEmpty();
    const QString folder = projectsDir().absolutePath();
    if (startsNew) {
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
            failOpen(OpenFailure::Other, QStringLiteral("cannot create the projects folder %1").arg(folder));
            closeLocked();
            return false;
        }
        // The projects and their manifests are the user's alone (a folder
        // made by an older version is tightened too).
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    closeLocked();

    // The lock comes first: a new file is created exclusively and already
    // locked, and an existing one is opened only when no other process has
    // it, so two processes never write one project.
    FileLock lock;
    QString path;
    bool created = false;
    if (startsNew) {
        for (int attempt = 0; attempt < 16 && !created; ++attempt) {
            path = QDir(folder).absoluteFilePath(newProjectFileName());
            bool exists = false;
            QString error;
            if (lock.createLocked(path, 0600, &error, &exists)) {
                created = true;
            } else if (!exists) {
                failOpen(OpenFailure::Other, QStringLiteral("The project file cannot be created: %1 (%2).")
                                                 .arg(QDir::toNativeSeparators(path), error));
                return false;
            }
        }
        if (!created) {
            failOpen(OpenFailure::Other, QStringLiteral("cannot find a free project file name in %1").arg(folder));
            return false;
        }
    } else {
        path = QDir::isAbsolutePath(fileName) ? fileName : projectsDir().absoluteFilePath(fileName);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!lockProjectFile(&lock, path, mode, &created))
            return false;
    }

    auto db = std::make_unique<Sqlite3DB>();
    QString error;
    int code = 0;
    if (!openConnection(db.get(), path, key, &error, &code)) {
        db.reset();
        if (meansNotAProject(code)) {
            qCWarning(lcStorage).noquote() << "not readable as a project:" << path << ":" << error;
            failOpen(OpenFailure::NotAProject, notAProjectText(path));
        } else {
            failOpen(OpenFailure::Other, error);
        }
        // A file this call created and could not make a project of must not
        // stay: it would be listed, and counted by the next pruning.
        if (created)
            removeFailedProjectFile(path);
        lock.unlock();
        return false;
    }
    m_path.set(path);
    m_db = std::move(db);
    m_fileLock = std::make_unique<FileLock>(std::move(lock));
    m_open = true;
    m_db->exec(QStringLiteral("PRAGMA journal_mode=WAL;")); // failing leaves the default journal
    // Only now that the new project is open and readable do older ones go,
    // so a start that fails never costs the user a project.
    if (startsNew)
        pruneProjects(folder);
    return true;
}

void OcrProjectDb::addMissingColumns(Sqlite3DB* db)
{
    // Projects written before pages were turned have no turn columns; they
    // read as unturned (a missing column reads as 0) and get the columns
    // here, so that a turn can be stored. A file that cannot be written
    // keeps reading as before.
    bool hasTurn = false;
    {
        Sqlite3Row columns = db->query(Sqlite3Stmt("PRAGMA table_info(ocritem)"));
        while (columns.next()) {
            if (columns.getText("name") == QLatin1String("turn"))
                hasTurn = true;
        }
    }
    if (hasTurn)
        return;
    QString error;
    if (db->exec(QStringLiteral("ALTER TABLE ocritem ADD COLUMN turn int;"
                                "ALTER TABLE ocritem ADD COLUMN turn_by_user int;"),
                 &error)
        != SQLITE_OK)
        qCWarning(lcStorage).noquote() << "the turn columns could not be added:" << error;
}

bool OcrProjectDb::openConnection(Sqlite3DB* db, const QString& path, const QByteArray& key,
                                  QString* error, int* code)
{
    try {
        // The file exists (made empty and locked when new): an empty file
        // is a new database to SQLite.
        db->open(path, key, Sqlite3DB::OpenReadWrite);
        // SQLCipher checks the key only when it first reads a page: read now,
        // so that a wrong key or a file that is no database fails here rather
        // than leaving an unusable project open that swallows all later work.
        Sqlite3Row tables = db->query(Sqlite3Stmt("select count(*) from sqlite_master where type='table'"));
        const bool hasRow = tables.next();
        tables.throwIfFailed();
        const bool empty = !hasRow || tables.getInt(0) == 0;
        tables = Sqlite3Row();
        if (empty) {
            // A new file, or one left empty by a crash right after it was made.
            db->exec(QStringLiteral("BEGIN;"));
            if (db->exec(schemaScript(), error) != SQLITE_OK
                || db->exec(QStringLiteral("COMMIT;"), error) != SQLITE_OK) {
                *code = sqlite3_errcode(db->handle());
                db->exec(QStringLiteral("ROLLBACK;"));
                return false;
            }
        } else {
            addMissingColumns(db);
        }
    } catch (const Sqlite3Exception& e) {
        *error = e.message();
        *code = e.code();
        return false;
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

void OcrProjectDb::closeProject()
{
    if (t_inside)
        return;
    std::lock_guard<std::mutex> lock(m_opLock);
    InsideMark mark(this);
    m_shutDown = true;
    closeLocked();
}

void OcrProjectDb::startAfresh()
{
    if (t_inside)
        return;
    std::lock_guard<std::mutex> lock(m_opLock);
    InsideMark mark(this);
    m_shutDown = false;
    closeLocked();
}

bool OcrProjectDb::saveProjectAs(const QString& target)
{
    if (t_inside) {
        setLastError(kReentered);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_opLock);
    InsideMark mark(this);
    m_openFailure = OpenFailure::None;
    if (!m_db) {
        failOpen(OpenFailure::Other, kInvalidDb);
        return false;
    }
    const QString path = QFileInfo(target).absoluteFilePath();
    const QString shown = QDir::toNativeSeparators(path);
    FileLock fileLock;
    bool exists = false;
    QString error;
    if (!fileLock.createLocked(path, 0600, &error, &exists)) {
        if (exists)
            failOpen(OpenFailure::Exists, QStringLiteral("A file of this name exists already: %1.").arg(shown));
        else
            failOpen(OpenFailure::Other, QStringLiteral("The project cannot be saved as %1 (%2).").arg(shown, error));
        return false;
    }
    const QByteArray key = m_key;
    try {
        // sqlcipher_export copies the schema and every row into the attached
        // file, encrypted with the same key; it needs no transaction open.
        m_db->execute(Sqlite3Stmt("ATTACH DATABASE ? AS savedas KEY ?").bindText(path).bindBlob(key));
        try {
            Sqlite3Row row = m_db->query(Sqlite3Stmt("SELECT sqlcipher_export('savedas')"));
            row.next();
            row.throwIfFailed();
        } catch (...) {
            m_db->exec(QStringLiteral("DETACH DATABASE savedas"));
            throw;
        }
        m_db->execute(Sqlite3Stmt("DETACH DATABASE savedas"));
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << "save as" << path << "failed:" << e.what();
        failOpen(OpenFailure::Other, QStringLiteral("The project cannot be saved as %1 (%2).")
                                         .arg(shown, QString::fromUtf8(e.what())));
        removeFailedProjectFile(path);
        return false;
    }
    auto db = std::make_unique<Sqlite3DB>();
    int code = 0;
    if (!openConnection(db.get(), path, key, &error, &code)) {
        failOpen(OpenFailure::Other, QStringLiteral("The project cannot be saved as %1 (%2).").arg(shown, error));
        db.reset();
        removeFailedProjectFile(path);
        return false;
    }
    closeLocked();
    m_path.set(path);
    m_db = std::move(db);
    m_fileLock = std::make_unique<FileLock>(std::move(fileLock));
    m_open = true;
    m_db->exec(QStringLiteral("PRAGMA journal_mode=WAL;"));
    return true;
}

void OcrProjectDb::discardProject()
{
    if (t_inside)
        return;
    std::lock_guard<std::mutex> lock(m_opLock);
    InsideMark mark(this);
    if (!m_db)
        return;
    // No manifest and no checkpoint: nothing of this process reaches the file.
    m_open = false;
    m_db.reset();
    m_fileLock.reset();
    m_path.set(QString());
}

void OcrProjectDb::closeLocked()
{
    if (!m_db)
        return;
    writeManifestLocked();
    sqlite3_wal_checkpoint(m_db->handle(), nullptr);
    m_open = false;
    m_db.reset();
    m_fileLock.reset();
    m_path.set(QString());
}

void OcrProjectDb::writeManifestLocked()
{
    if (!m_db)
        return;
    try {
        QJsonObject manifest;
        Sqlite3Row model = m_db->query(Sqlite3Stmt("select create_time from ocrmodel limit 1"));
        if (model.next())
            manifest.insert(QStringLiteral("created"), model.getInt64(0));
        model.throwIfFailed();
        QStringList names;
        Sqlite3Row items = m_db->query(Sqlite3Stmt("select src from ocritem order by rowid asc"));
        while (items.next())
            names << fileNameOfSource(items.getText(0));
        items.throwIfFailed();
        manifest.insert(QStringLiteral("detail"), names.join(QLatin1Char('\n')));
        // It lists the user's image names: readable by the user alone. A
        // full disk leaves the previous manifest as it was, never empty.
        QString error;
        if (!platform::writeFileAtomically(filePath() + QStringLiteral(".manifest"),
                                           QJsonDocument(manifest).toJson(QJsonDocument::Indented),
                                           0600, &error))
            qCWarning(lcStorage).noquote() << "manifest not written:" << error;
    } catch (const std::exception& e) {
        qCDebug(lcStorage) << "manifest not written:" << e.what();
    }
}

bool OcrProjectDb::withConnection(const std::function<void(Sqlite3DB&)>& work)
{
    if (t_inside) {
        setLastError(kReentered);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_opLock);
    InsideMark mark(this);
    if (!m_db) {
        setLastError(kInvalidDb);
        return false;
    }
    try {
        work(*m_db);
        return true;
    } catch (const Sqlite3Exception& e) {
        if (meansNotAProject(e.code())) {
            qCWarning(lcStorage).noquote() << "not readable as a project:" << filePath() << ":" << e.message();
            setLastError(notAProjectText(filePath()));
        } else {
            setLastError(e.message());
        }
    } catch (const std::exception& e) {
        setLastError(QString::fromUtf8(e.what()));
    }
    return false;
}

void OcrProjectDb::inTransaction(Sqlite3DB& db, const std::function<void()>& work)
{
    db.execute(Sqlite3Stmt("BEGIN"));
    try {
        work();
        db.execute(Sqlite3Stmt("COMMIT"));
    } catch (...) {
        db.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

int OcrProjectDb::rowidIn(Sqlite3DB& db, const QString& src)
{
    Sqlite3Row row = db.query(Sqlite3Stmt("select rowid from ocritem where src=?").bindText(src));
    if (row.next())
        return row.getInt(0);
    row.throwIfFailed();
    return 0;
}

void OcrProjectDb::storeField(Sqlite3DB& db, int item, int position, const QString& text, int conf)
{
    Sqlite3Record record;
    record.set(QStringLiteral("iitem"), item);
    record.set(QStringLiteral("ifield"), position);
    record.set(QStringLiteral("val"), text);
    record.set(QStringLiteral("conf"), conf);
    db.execute(buildInsert(record, QStringLiteral("ocritem_field"), QStringLiteral("replace into")));
}

int OcrProjectDb::rowidOf(const QString& src)
{
    int rowid = 0;
    withConnection([&](Sqlite3DB& db) { rowid = rowidIn(db, src); });
    return rowid;
}

bool OcrProjectDb::saveField(const QString& src, int position, const QString& text, int conf)
{
    return withConnection([&](Sqlite3DB& db) { storeField(db, rowidIn(db, src), position, text, conf); });
}

bool OcrProjectDb::removeField(const QString& src, int position)
{
    return withConnection([&](Sqlite3DB& db) {
        const int item = rowidIn(db, src);
        // Both steps in one transaction: a crash between them would leave a
        // gap that no longer matches the editor's field list.
        inTransaction(db, [&] {
            db.execute(Sqlite3Stmt(QStringLiteral("delete from ocritem_field where iitem=%1 and ifield=%2")
                                       .arg(item)
                                       .arg(position)));
            // Moving the later fields down in one UPDATE can collide with the
            // unique (iitem, ifield) key when SQLite visits a row before the
            // one below it has moved; so they pass through negative positions,
            // which no field ever has.
            db.execute(Sqlite3Stmt(
                QStringLiteral("update ocritem_field set ifield=-ifield-1 where iitem=%1 and ifield>=%2")
                    .arg(item)
                    .arg(position)));
            db.execute(Sqlite3Stmt(
                QStringLiteral("update ocritem_field set ifield=-ifield-2 where iitem=%1 and ifield<0").arg(item)));
        });
    });
}

bool OcrProjectDb::removeItem(const QString& src)
{
    return withConnection([&](Sqlite3DB& db) {
        const int item = rowidIn(db, src);
        inTransaction(db, [&] {
            db.execute(Sqlite3Stmt("delete from ocritem_field where iitem=?").bindInt(item));
            db.execute(Sqlite3Stmt("delete from ocritem where src=?").bindText(src));
        });
    });
}

bool OcrProjectDb::updateHtml(const QString& src, const QString& html)
{
    return withConnection([&](Sqlite3DB& db) {
        db.execute(Sqlite3Stmt("update ocritem set html=? where src=?").bindText(html).bindText(src));
    });
}
