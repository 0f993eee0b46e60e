#pragma once

#include "GuardedValue.h"
#include "Sqlite3DB.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class FileLock;

// The process-wide project store: owns the connection of the one open
// project file (an SQLCipher database in the projects folder) and writes the
// rows of the image list's settings, its items and their list-mode fields
// into it as work happens. It deals in rows only: turning images into rows
// and back is the business of the layer that owns the images.
//
// Failures are reported as data: operations return false (0 for rowidOf) and
// keep the reason in lastError(). "invalid db." means no project is open.
//
// Locking:
// - the instance mutex (static) guards the creation of the store and the
//   lazy start of a new project in instance(true);
// - the operation lock is held for the whole of every operation that touches
//   the connection, closeProject and openProject included, so closing waits
//   for writes in progress and nothing uses a closed connection;
// - the last error text and the file path are guarded values, read by any
//   thread; their own locks are held only for one read or write.
// Lock order: instance mutex, then operation lock, then a guarded value. An
// operation must never call another operation or instance() on the same
// thread while it holds the operation lock (withConnection callbacks use the
// static helpers below instead); such a re-entry fails rather than deadlocks.
class OcrProjectDb
{
public:
    // The store (created on first use). With openIfNeeded, a new project is
    // started when none is open, unless closeProject() has ended the store's
    // work for the program's exit.
    static OcrProjectDb* instance(bool openIfNeeded);

    // How openProject treats a file that exists already.
    enum OpenMode {
        OpenOrCreate, // open it; a missing file becomes a new, empty project
        CreateOnly,   // refuse it (OpenFailure::Exists), unless it is an
                      // empty file a process killed while creating it left
    };

    // Why the last openProject failed.
    enum class OpenFailure {
        None,
        InUse,       // another process has the project open
        Exists,      // CreateOnly and the file exists
        NotAProject, // not a project file of ours, or damaged
        Other,
    };

    // Closes the open project (manifest, checkpoint, close) and opens the
    // named one from the projects folder (an absolute path is used as is); a
    // missing file becomes a new, empty project, created exclusively (of two
    // processes creating the same name, one fails). An empty name starts a
    // new project in the projects folder; once it is open, the folder is
    // pruned to the ten newest unnamed projects, sparing every project a
    // process has open and every project the user named.
    // While a project is open this process holds an exclusive advisory lock
    // on its file: a project open in one process is refused (InUse) to
    // every other.
    bool openProject(const QString& fileName, OpenMode mode = OpenOrCreate);
    OpenFailure lastOpenFailure() const { return m_openFailure.load(); }

    // Closes the open project (manifest, checkpoint, close) for a "New
    // project": unlike closeProject(), instance(true) then starts a new
    // project at the next write.
    void startAfresh();

    // Copies the open project into a new file at path (created exclusively;
    // an existing file is refused with OpenFailure::Exists) and goes on in
    // the copy: the old project is closed as usual (manifest, checkpoint) and
    // stays as it was. On failure the open project stays open and nothing is
    // left at path.
    bool saveProjectAs(const QString& path);

    // Closes the open project without writing anything: no manifest, no
    // checkpoint. For a project whose reading failed, so that a damaged file
    // stays as it was. Afterwards instance(true) starts a new project.
    void discardProject();

    // Removes what killed processes left and no living process holds: empty
    // project files (a kill during creation) in the projects folder and the
    // converter's throw-away projects and language folders ("convert-*") in
    // the private temporary folder. Runs by itself before the first project
    // of a process is opened; the window also calls it at start.
    static void removeAbandonedFiles();

    // True for the names the store gives new projects by itself (32
    // hexadecimal digits and ".brindpro"); any other name is one the user
    // chose, and such a project is never pruned.
    static bool isUnnamedProjectFile(const QString& fileName);

    // Closes the open project (manifest, checkpoint, close). Waits for
    // operations in progress. Afterwards instance(true) starts no new project
    // until openProject() is called again.
    void closeProject();

    // The "ocrmodel" row: the image list's settings.
    struct SettingsRow
    {
        bool pageDewarp = false;
        bool detectTables = false;
        int fieldCspan = 0;
        int fieldWidth = 0;
        QString mainlang;
        QString otherlangs; // a language text (joinLangs)
        qint64 createTime = 0; // seconds since 1970 UTC, stored as a 32-bit value
    };

    // An "ocritem" row: one image with its state, its HTML and its
    // serialised recognition results. src identifies it.
    struct ItemRow
    {
        QString src;
        QString orgSrc;
        bool isRunning = false;
        bool isSuc = false;
        QString err;
        bool pageDewarp = false;
        bool detectTables = false;
        QString html;
        QString mainlang;
        QString otherlangs; // a language text (joinLangs)
        QByteArray ocrres;  // stored as a blob
        // Clockwise quarter turns (0 to 3) that show the page upright, and
        // whether the user chose them (recognition then keeps them instead
        // of detecting its own). Rows of older projects read 0 and false.
        int turn = 0;
        bool turnByUser = false;
        // The item's text and results are not given (its HTML and ocrres
        // were left in the project): saving the row keeps the stored ones.
        bool contentKept = false;
    };

    // What an item row holds after its list columns (stored behind its
    // HTML, so reading it means reading the row whole): filled in after the
    // list has been read. doubtful counts the marked words of the HTML.
    struct ItemDetails
    {
        int rowid = 0;
        QString src;
        QString mainlang;
        QString otherlangs; // a language text (joinLangs)
        int turn = 0;
        bool turnByUser = false;
        QString html;
    };

    // An "ocritem_field" row: one list-mode field; its position is its index
    // in the item's field list. A NULL confidence reads as 0.
    struct FieldRow
    {
        QString text;
        int conf = 0;
    };

    // Writes the settings row (always rowid 1, replacing the one stored).
    bool saveSettingsRow(const SettingsRow& row);
    // Writes the item row of row.src. An item that has a row keeps its rowid,
    // and with it its fields.
    bool saveItemRow(const ItemRow& row);
    // Replaces the fields of the item src: its stored fields are deleted,
    // then fields are written from position 0 on. Stops at the first field
    // that cannot be written; the ones before it stay stored.
    bool saveFieldRows(const QString& src, const QList<FieldRow>& fields);
    // Reads the open project: first the settings row (handed to onSettings,
    // empty when the project has none), then every item row in rowid order
    // with its fields in position order (handed to onItem), the fields
    // through one statement prepared for the whole read. The callbacks run
    // on the calling thread while the operation lock is held: they must not
    // call the store. Returns false when reading failed; the items handed
    // over before the failure are complete.
    bool readRows(const std::function<void(const std::optional<SettingsRow>& settings)>& onSettings,
                  const std::function<void(const ItemRow& item, const QList<FieldRow>& fields)>& onItem);

    // Reads the open project as a list: like readRows (the item rows stored
    // when the reading starts; rows written meanwhile are left out), but each item row
    // carries only the columns stored before its HTML (src, org_src, the
    // state flags, err, the dewarp and table switches) and its fields; its
    // text, results, languages and turn stay in the file (readItemDetails,
    // readItemContent). Reading no HTML and no results keeps the read short
    // however large the items' texts are. The rows are read a part at a
    // time, and each part's rows are handed to onItem after the operation
    // lock is let go, so other threads wait for the reading of one short
    // part at most (onItem may then call the store).
    bool readListRows(const std::function<void(const std::optional<SettingsRow>& settings)>& onSettings,
                      const std::function<void(const ItemRow& item, const QList<FieldRow>& fields)>& onItem);
    // Reads the details of at most limit item rows whose rowid is above
    // afterRowid, in rowid order, each handed to onItem; the operation lock
    // is held for this one call only, so a caller reading the whole list a
    // part at a time lets other operations in between. Returns false on
    // failure; *count (optional) receives the number of rows read.
    bool readItemDetails(int afterRowid, int limit, const std::function<void(const ItemDetails& details)>& onItem,
                         int* count = nullptr);
    // The details of the item src; false when it has no row or on failure
    // (the reason is then the last error; a missing row leaves it empty).
    bool readItemDetailsOf(const QString& src, ItemDetails* details);
    // The stored HTML and serialised results of the item src; false when it
    // has no row or on failure.
    bool readItemContent(const QString& src, QString* html, QByteArray* ocrres);

    // One list-mode field of the item src at position.
    bool saveField(const QString& src, int position, const QString& text, int conf);
    // Removes the field at position and moves the item's later fields down.
    bool removeField(const QString& src, int position);
    // Removes the item's row and its fields.
    bool removeItem(const QString& src);
    // Stores the item's HTML (true also when no row matched).
    bool updateHtml(const QString& src, const QString& html);
    // The item's rowid, 0 when it has none or on failure.
    int rowidOf(const QString& src);

    QString lastError() const;
    // The last error an operation set on the calling thread (any store).
    static QString threadLastError();
    bool isOpen() const { return m_open.load(); }
    // Absolute path of the open project file, empty while none is open.
    QString filePath() const;
    // True when path names the open project file.
    bool isOpenProject(const QString& path) const;

    // Deletes a project file with its "-wal" and "-shm" files (and its
    // manifest when asked), unless this or another process has the project
    // open; returns false, deleting nothing, in that case.
    bool deleteProjectUnlessOpen(const QString& path, bool withManifest);
    // Renames a project file with its "-wal", "-shm" and ".manifest" files
    // to target, unless this or another process has the project open or
    // target exists. Returns the empty text when done, otherwise why not
    // (nothing was renamed then).
    QString renameProjectUnlessOpen(const QString& path, const QString& target);

    // 32 lower-case hexadecimal digits and ".brindpro".
    static QString newProjectFileName();
    // A language list as one text ("deu+fra") and back (empty parts dropped).
    static QString joinLangs(const QStringList& langs);
    static QStringList splitLangs(const QString& text);
    // The script that creates the three tables of a new project file.
    static QString schemaScript();

    // Runs work on the open project's connection under the operation lock.
    // Returns false with "invalid db." when no project is open, and false
    // with the exception's message when work throws. The connection must not
    // be kept beyond the call.
    bool withConnection(const std::function<void(Sqlite3DB& db)>& work);
    // Runs work inside one transaction (rolled back when it throws); only
    // inside withConnection().
    static void inTransaction(Sqlite3DB& db, const std::function<void()>& work);
    // Helpers for use inside withConnection(); they throw Sqlite3Exception.
    static int rowidIn(Sqlite3DB& db, const QString& src);
    static void storeField(Sqlite3DB& db, int item, int position, const QString& text, int conf);

    // The sentence shown for a file SQLite cannot read as a project (wrong
    // key, not a database, damaged).
    static QString notAProjectText(const QString& path);
    // The sentence shown for a project another process has open.
    static QString inUseText(const QString& path);

    // Sets the last error text (thread-safe).
    void setLastError(const QString& text);

    ~OcrProjectDb();
    OcrProjectDb(const OcrProjectDb&) = delete;
    OcrProjectDb& operator=(const OcrProjectDb&) = delete;

private:
    OcrProjectDb();

    bool openLocked(const QString& fileName, OpenMode mode);
    void closeLocked();
    void writeManifestLocked();
    void pruneProjects(const QString& folder);
    static void removeFailedProjectFile(const QString& path);
    bool lockProjectFile(FileLock* lock, const QString& path, OpenMode mode, bool* created);
    // Adds the columns a project written by an older version lacks.
    static void addMissingColumns(Sqlite3DB* db);
    static bool openConnection(Sqlite3DB* db, const QString& path, const QByteArray& key,
                               QString* error, int* code);
    void failOpen(OpenFailure failure, const QString& text);
    QByteArray projectKeyBytes();

    // std::mutex rather than QMutex: the thread sanitizer understands it.
    mutable std::mutex m_opLock;
    std::unique_ptr<Sqlite3DB> m_db;   // guarded by m_opLock
    std::unique_ptr<FileLock> m_fileLock; // guarded by m_opLock; held while a project is open
    QByteArray m_key;                  // guarded by m_opLock; decoded once
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_shutDown{false};
    std::atomic<OpenFailure> m_openFailure{OpenFailure::None};
    GuardedValue<QString> m_path;
    GuardedValue<QString> m_lastError;
};
