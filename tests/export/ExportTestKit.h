#pragma once

// What the export tests share: items made in memory (source, HTML, fields,
// table results) inside a real image list, a private profile, files read
// back, the real consumers run through python3 and LibreOffice, and a folder
// nobody may write into.

#include "ExportPage.h"
#include "ExportRequest.h"
#include "ExportThread.h"
#include "OcrImgItem.h"
#include "OcrImgModel.h"
#include "TesseractBlockResult.h"
#include "TesseractHtml.h"
#include "TesseractTableResult.h"
#include "TestProfile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace exporttest {

inline QString fileUrl(const QString& path)
{
    return QUrl::fromLocalFile(path).toString();
}

inline OcrImgItem* makeItem(const QString& srcPath, const QString& html,
                            const QStringList& fields = {}, const QString& orgPath = QString())
{
    auto* item = new OcrImgItem;
    item->setSrc(fileUrl(srcPath));
    item->setOrgSrc(fileUrl(orgPath.isEmpty() ? srcPath : orgPath));
    item->setHtmlResult(html);
    QList<OcrImgItemField> list;
    for (const QString& text : fields) {
        OcrImgItemField f;
        f.text = text;
        list << f;
    }
    item->setFields(list);
    item->setIsRunning(false);
    item->setIsSuc(true);
    return item;
}

// A page value as the export sees it.
inline ExportPage makePage(const QString& srcPath, const QString& html, const QStringList& fields = {},
                           const QString& orgPath = QString())
{
    ExportPage page;
    page.src = fileUrl(srcPath);
    page.orgSrc = fileUrl(orgPath.isEmpty() ? srcPath : orgPath);
    page.html = html;
    for (const QString& text : fields) {
        OcrImgItemField f;
        f.text = text;
        page.fields << f;
    }
    return page;
}

// The format a dialog type text names; the test fails when it names none.
inline ExportFormat formatOf(const QString& typeInfo)
{
    const std::optional<ExportFormat> format = parseExportType(typeInfo).format;
    if (!format)
        qWarning() << "no format in" << typeInfo;
    return format.value_or(ExportFormat::Txt);
}

inline TesseractWord word(const std::string& text, int left, int top, float conf = 95.0f)
{
    TesseractWord w;
    w.text = text;
    w.left = left;
    w.top = top;
    w.right = left + 20 * static_cast<int>(text.size());
    w.bottom = top + 30;
    w.confidence = conf;
    return w;
}

// Gives item these results and the engine's HTML of them.
inline void setResults(OcrImgItem* item, TesseractResults results)
{
    item->setHtmlResult(QString::fromStdString(tesseract_results2html(results)));
    item->setResults(std::move(results));
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a python3 script with arguments; returns its standard output, or a
// null array (with the reason logged) when it fails.
inline QByteArray runPython(const QString& script, const QStringList& args)
{
    // Debian's interpreter, where python3-docx and python3-openpyxl live,
    // even when another python3 comes first on the PATH.
    const QString debian = QStringLiteral("/usr/bin/python3");
    const QString python = QFileInfo::exists(debian) ? debian : QStringLiteral("python3");
    QProcess proc;
    proc.start(python, QStringList{QStringLiteral("-c"), script} + args);
    if (!proc.waitForFinished(120000) || proc.exitCode() != 0) {
        qWarning() << "python3 failed:" << proc.readAllStandardError();
        return QByteArray();
    }
    return proc.readAllStandardOutput();
}

inline QString soffice()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// Converts a document with LibreOffice in headless mode to plain text and
// returns the text; empty when the conversion fails.
inline QString libreOfficeText(const QString& path, const QString& workDir)
{
    QProcess proc;
    proc.start(soffice(), {QStringLiteral("-env:UserInstallation=") + fileUrl(workDir + "/lo-profile"),
                           QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                           QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"),
                           workDir + "/lo-out", path});
    if (!proc.waitForFinished(180000)) {
        proc.kill();
        proc.waitForFinished();
        return QString();
    }
    const QString out = workDir + "/lo-out/" + QFileInfo(path).completeBaseName() + ".txt";
    return QString::fromUtf8(readAll(out));
}

// A folder in which creating a file fails. Root may write anywhere a mode
// allows, so for root it is a folder of /proc.
inline QString unwritableFolder(const QString& base)
{
    const QString dir = base + QStringLiteral("/readonly");
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(dir + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        return QStringLiteral("/proc/self");
    }
    return dir;
}

// Runs an export to completion on its own thread.
struct ExportRun
{
    bool hasErr = false;
    QString lastErr;
    QString openUrl;
    int totalFinished = 0;
    QList<QList<QVariant>> progress;
    // What was written and what was left out (ExportThread::result).
    QVariantMap result;
};

// setup, when given, sets more of the thread before it starts.
inline ExportRun runExport(OcrImgModel* model, const QString& folder, const QString& typeInfo,
                           bool mergeAll, bool mergePdf = true,
                           const std::function<void(ExportThread&)>& setup = {})
{
    ExportThread thread;
    if (setup)
        setup(thread);
    thread.setModel(QVariant::fromValue<QObject*>(model));
    thread.setSaveUrl(fileUrl(folder));
    thread.setTypeInfo(typeInfo);
    thread.setMergeAll(mergeAll);
    thread.setMergePdf(mergePdf);
    QSignalSpy progress(&thread, &ExportThread::progressUpdate);
    thread.start();
    thread.wait();
    ExportRun run;
    run.hasErr = thread.hasErr();
    run.lastErr = thread.lastErr();
    run.openUrl = thread.openUrl();
    run.totalFinished = thread.totalFinished();
    run.result = thread.result();
    for (const QList<QVariant>& args : progress)
        run.progress << args;
    return run;
}

// The names in a folder, sorted (hidden ones too: a staging folder left
// behind shows).
inline QStringList namesIn(const QString& folder)
{
    QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace exporttest
