#include "OcrLangDb.h"

#include "AppConfig.h"
#include "AppFolders.h"
#include "Platform.h"
#include "Sqlite3DB.h"
#include "Sqlite3Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <sqlite3.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>

// The catalogue resource lives in this static library; referencing its
// initialiser from code that is always linked keeps the linker from dropping it.
static void initCatalogueResource()
{
    Q_INIT_RESOURCE(languages);
}

namespace {

// Process-wide catalogue state. The callers are all on the interface thread;
// the lock only keeps the shared connection and caches sound if that changes.
struct Catalogue {
    QMutex mutex;
    std::unique_ptr<Sqlite3DB> db;
    QHash<QString, QString> engNames;
    QHash<QString, QString> nativeNames;
};

Catalogue& catalogue()
{
    static Catalogue instance;
    return instance;
}

void reportToStderr(const char* message)
{
    std::fprintf(stderr, "%s", message);
    std::fflush(stderr);
}

QString langFileIn(const QDir& tdata, const QString& key)
{
    return tdata.absoluteFilePath(key + QStringLiteral(".traineddata"));
}

// Whether key's data file is in the program's folder or in the system's
// (languages installed with apt).
bool isInstalled(const QString& key)
{
    if (QFile::exists(langFileIn(tdataDir(), key)))
        return true;
    const QString system = systemTessdataDir();
    return !system.isEmpty() && QFile::exists(langFileIn(QDir(system), key));
}

// SQL function fvalid(key): 1 when the key's data file is installed, else 0.
void fvalid(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    const unsigned char* text = argc > 0 ? sqlite3_value_text(argv[0]) : nullptr;
    const QString key = QString::fromLatin1(reinterpret_cast<const char*>(text));
    sqlite3_result_int(context, isInstalled(key) ? 1 : 0);
}

void makeWorkingCopy(const QString& path)
{
    // Neither result is looked at: when an old copy cannot be removed, the
    // copy fails and the old file is used.
    QFile::remove(path);
    if (QFile::copy(OcrLangDb::resourcePath(), path))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Opens the shared connection when it has no native handle. Caller holds
// the lock. Throws when there is no usable connection.
Sqlite3DB& connection()
{
    Catalogue& c = catalogue();
    if (c.db && c.db->isOpen())
        return *c.db;
    c.db = std::make_unique<Sqlite3DB>();
    try {
        QString folderError;
        if (platform::privateTempDir(&folderError).isEmpty())
            throw std::runtime_error("cannot make the working copy of the language catalogue: "
                                     + folderError.toStdString());
        const QString path = OcrLangDb::workingCopyPath();
        makeWorkingCopy(path);
        c.db->open(path, QByteArray(), Sqlite3DB::OpenReadWrite);
        sqlite3_create_function_v2(c.db->handle(), "fvalid", 1, SQLITE_ANY, nullptr, &fvalid,
                                   nullptr, nullptr, nullptr);
    } catch (const std::exception& e) {
        reportToStderr(e.what());
    }
    if (!c.db->isOpen())
        throw std::runtime_error("the language catalogue is not open");
    return *c.db;
}

// Fills a name cache from "select <column>, file from tdata"; a failure
// leaves what was read so far, and the next call tries again.
void fillNames(QHash<QString, QString>& cache, const char* sql)
{
    try {
        const Sqlite3Stmt stmt(sql);
        Sqlite3Row row = connection().query(stmt);
        while (row.next())
            cache.insert(row.getText(1), row.getText(0));
    } catch (const std::exception&) {
    }
}

QString cachedName(QHash<QString, QString> Catalogue::*cache, const char* sql, const QString& key)
{
    Catalogue& c = catalogue();
    QMutexLocker locker(&c.mutex);
    QHash<QString, QString>& names = c.*cache;
    if (names.isEmpty())
        fillNames(names, sql);
    return names.value(key);
}

} // namespace

OcrLangDb::OcrLangDb(QObject* parent)
    : QObject(parent)
{
    static std::once_flag once;
    std::call_once(once, initCatalogueResource);
}

QString OcrLangDb::resourcePath()
{
    return QStringLiteral(":/qrc/ocrlangfile.db");
}

QString OcrLangDb::workingCopyPath()
{
    return platform::tempPathFor(resourcePath());
}

QString OcrLangDb::engName(const QString& key) const
{
    return cachedName(&Catalogue::engNames, "select eng, file from tdata", key);
}

QString OcrLangDb::nativeName(const QString& key) const
{
    return cachedName(&Catalogue::nativeNames, "select native, file from tdata", key);
}

QString OcrLangDb::tdataPath() const
{
    return tdataDir().absolutePath();
}

QString OcrLangDb::langFilePath(const QString& key) const
{
    return langFileIn(tdataDir(), key);
}

bool OcrLangDb::isLangExists(const QString& key) const
{
    return isInstalled(key);
}

QString OcrLangDb::autoDownloadUrl(const QString& key) const
{
    return AppConfig::serviceBaseUrl() + QStringLiteral("/tdata.php?k=") + key;
}

QString OcrLangDb::manualDownloadUrl(const QString& key) const
{
    return AppConfig::serviceBaseUrl() + QStringLiteral("/download/tessdata_best/") + key
           + QStringLiteral(".traineddata");
}

QStringList OcrLangDb::searchKeys(const QString& text) const
{
    Catalogue& c = catalogue();
    QMutexLocker locker(&c.mutex);
    QStringList keys;
    try {
        Sqlite3Stmt stmt("select file from tdata");
        if (!text.isEmpty()) {
            const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
            stmt.append(QStringLiteral(" where eng like ? or native like ?"));
            stmt.bindText(pattern);
            stmt.bindText(pattern);
        }
        stmt.append(QStringLiteral(" order by fvalid(file) desc, eng asc"));
        Sqlite3Row row = connection().query(stmt);
        while (row.next())
            keys.append(row.getText(0));
        row.throwIfFailed();
    } catch (const std::exception& e) {
        reportToStderr(e.what());
        return QStringList();
    }
    return keys;
}
