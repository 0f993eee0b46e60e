#include "ExportThread.h"

#include "AbsExportHandler.h"
#include "AppFolders.h"
#include "ExportHandlerRegistry.h"
#include "ExportLog.h"
#include "OcrImgItem.h"
#include "OcrImgModel.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

// A folder URL from QML, or a plain path.
QString localPathOf(const QString& url)
{
    const QUrl u(url);
    return u.isLocalFile() ? u.toLocalFile() : url;
}

// The file name part of a source URL, with its own extension. A file URL
// is decoded first, so a name holding "%" or "#" keeps its real spelling.
QString sourceFileName(const QString& key)
{
    const QUrl url(key);
    if (url.isLocalFile())
        return QFileInfo(url.toLocalFile()).fileName();
    const int cut = std::max(key.lastIndexOf(QLatin1Char('/')), key.lastIndexOf(QLatin1Char('\\')));
    return key.mid(cut + 1);
}

QString createFailed(const QString& path, const AbsExportHandler& handler)
{
    return QStringLiteral("Create file %1 failed.\n%2").arg(path, handler.errorText());
}

} // namespace

ExportThread::ExportThread(QObject* parent)
    : QThread(parent)
{
}

ExportThread::~ExportThread()
{
    // QML destroys the thread after finished; should it go earlier, the
    // export must not outlive the object it reports into.
    wait();
}

QVariant ExportThread::model() const
{
    return m_model.get();
}

void ExportThread::setModel(const QVariant& value)
{
    if (m_model.set(value))
        emit modelChanged();
}

QString ExportThread::saveUrl() const
{
    return m_saveUrl.get();
}

void ExportThread::setSaveUrl(const QString& value)
{
    if (m_saveUrl.set(value))
        emit saveUrlChanged();
}

QString ExportThread::typeInfo() const
{
    return m_typeInfo.get();
}

void ExportThread::setTypeInfo(const QString& value)
{
    if (m_typeInfo.set(value))
        emit typeInfoChanged();
}

bool ExportThread::mergeAll() const
{
    return m_mergeAll.get();
}

void ExportThread::setMergeAll(bool value)
{
    if (m_mergeAll.set(value))
        emit mergeAllChanged();
}

bool ExportThread::mergePdf() const
{
    return m_mergePdf.get();
}

void ExportThread::setMergePdf(bool value)
{
    if (m_mergePdf.set(value))
        emit mergePdfChanged();
}

QString ExportThread::openUrl() const
{
    return m_openUrl.get();
}

void ExportThread::setOpenUrl(const QString& value)
{
    if (m_openUrl.set(value))
        emit openUrlChanged();
}

bool ExportThread::hasErr() const
{
    return m_hasErr.get();
}

void ExportThread::setHasErr(bool value)
{
    if (m_hasErr.set(value))
        emit hasErrChanged();
}

QString ExportThread::lastErr() const
{
    return m_lastErr.get();
}

void ExportThread::setLastErr(const QString& value)
{
    if (m_lastErr.set(value))
        emit lastErrChanged();
}

int ExportThread::totalFinished() const
{
    return m_totalFinished.get();
}

void ExportThread::setTotalFinished(int value)
{
    if (m_totalFinished.set(value))
        emit totalFinishedChanged();
}

QString ExportThread::extensionOf(const QString& typeInfo)
{
    static const QRegularExpression pattern(QStringLiteral("\\.([a-z]{3,4})"));
    const QRegularExpressionMatch match = pattern.match(typeInfo);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

QString ExportThread::uniqueFileName(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(name)))
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot >= 0 ? name.left(dot) : name;
    const QString suffix = dot >= 0 ? name.mid(dot + 1) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1(%2).%3").arg(base).arg(n).arg(suffix);
        if (!QFileInfo::exists(dir.filePath(candidate)))
            return candidate;
    }
}

void ExportThread::run()
{
    setHasErr(false);
    setTotalFinished(0);
    const QString failure = exportAll();
    if (!failure.isEmpty())
        fail(failure);
}

void ExportThread::fail(const QString& text)
{
    qCDebug(lcExport) << "export failed:" << text;
    setHasErr(true);
    setLastErr(text);
}

QString ExportThread::exportAll()
{
    const QString type = typeInfo();
    const QString extension = extensionOf(type);
    if (!ExportHandlerRegistry::contains(extension))
        return QStringLiteral("Invalid export type ") + extension;

    auto* imageList = qobject_cast<OcrImgModel*>(model().value<QObject*>());
    if (!imageList || imageList->items().isEmpty())
        return QStringLiteral("No items to export!");
    // NOTE: the window keeps the list still behind its progress mask while
    // the export runs; the items themselves are read under their own locks.
    const QList<OcrImgItem*> items = imageList->items();

    const QString folder = localPathOf(saveUrl());
    const QString name = tr("brindlex_export_%1")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")));
    const bool merged = mergeAll();
    if (folder.isEmpty()) {
        // Without a folder the names below would point at the root folder.
        return QStringLiteral("Create file %1 failed.\n%2")
            .arg(name + QLatin1Char('.') + extension, QStringLiteral("No folder was chosen."));
    }

    std::unique_ptr<AbsExportHandler> handler;
    const QString exportDir = QDir(folder).filePath(name);
    if (merged) {
        const QString path = exportDir + QLatin1Char('.') + extension;
        setOpenUrl(QUrl::fromLocalFile(folder).toString());
        handler = ExportHandlerRegistry::create(extension, type);
        if (!handler)
            return QStringLiteral("Invalid handler.");
        handler->openFile(path);
        if (handler->hasError())
            return createFailed(path, *handler);
    } else {
        QDir().mkpath(exportDir);
        setOpenUrl(QUrl::fromLocalFile(exportDir).toString());
    }
    return writeItems(items, extension, type, exportDir, merged, mergePdf(), std::move(handler));
}

QString ExportThread::writeItems(const QList<OcrImgItem*>& items, const QString& extension,
                                 const QString& typeInfo, const QString& exportDir, bool merged,
                                 bool mergePdf, std::unique_ptr<AbsExportHandler> handler)
{
    const int total = items.size();
    QString openKey;
    int fileIndex = 0;
    for (OcrImgItem* item : items) {
        emit progressUpdate(totalFinished(), total, QString());
        setTotalFinished(totalFinished() + 1);
        if (!merged) {
            const QString key = mergePdf ? item->orgSrc() : item->src();
            if (!handler || key.compare(openKey, Qt::CaseInsensitive) != 0) {
                if (handler) {
                    handler->finishFile();
                    if (handler->hasError())
                        return handler->errorText();
                }
                const QString fileName = toSafeFileName(sourceFileName(key) + QLatin1Char('.') + extension);
                const QString path = QDir(exportDir).filePath(uniqueFileName(exportDir, fileName));
                handler = ExportHandlerRegistry::create(extension, typeInfo);
                if (!handler)
                    return QStringLiteral("Invalid handler.");
                handler->openFile(path);
                if (handler->hasError())
                    return createFailed(path, *handler);
                openKey = key;
                fileIndex = 0;
            }
        }
        handler->writeItem(item, fileIndex);
        if (handler->hasError())
            return handler->errorText();
        ++fileIndex;
    }
    if (handler) {
        handler->finishFile();
        if (handler->hasError())
            return handler->errorText();
    }
    return QString();
}
