/*
 * Runs the engine's table recognition on a working image and removes the cleaned page it writes
 * beside that image. A scope guard deletes the file on every return, including an exception or a
 * cancel.
 */
#include "RecogniseWithTables.h"

#include "TesseractTableOcr.h"

#include <QFile>

namespace {

// Removes a file when the scope ends, on every way out.
class FileRemover
{
public:
    explicit FileRemover(QString path) : m_path(std::move(path)) {}
    ~FileRemover() { QFile::remove(m_path); }
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;

private:
    QString m_path;
};

} // namespace

QString cleanedPagePath(const QString& workPath)
{
    return workPath + QStringLiteral("_tabla.jpg");
}

TesseractResults recogniseWithTables(const char* tdataPath, const char* langs, const QString& workPath,
                                     std::string* err, const std::atomic<bool>* cancel)
{
    const QString cleanPath = cleanedPagePath(workPath);
    // Built before the engine call, so the guard's destructor runs after it however the call ends.
    const FileRemover remover(cleanPath);
    // Both paths are passed in QFile::encodeName's local 8-bit file-name encoding.
    return tesseract_tbimg2html(tdataPath, langs, QFile::encodeName(workPath).constData(),
                                QFile::encodeName(cleanPath).constData(), err, cancel);
}
