/*
 * Sets up a test's private profile. The constructor creates two temporary folders, points HOME and
 * TMPDIR at them, sets the project key, copies in the English language data and makes the files
 * folder. The other helpers write pages and plain files into that folder.
 */
#include "TestProfile.h"

#include "DrawnPages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

TestProfile::TestProfile(const QString& prefix)
    : m_home(baseTemp() + QLatin1Char('/') + prefix + QStringLiteral("-home-XXXXXX"))
    , m_tmp(baseTemp() + QLatin1Char('/') + prefix + QStringLiteral("-tmp-XXXXXX"))
{
    // Environment changes apply to the whole process, and reach the code under test and any child
    // started afterwards.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    qputenv("IMG2TEXT_PROJECT_KEY", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYX");
    // A failed copy is ignored here.
    QFile::copy(QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata"),
                tdataDir().absoluteFilePath(QStringLiteral("eng.traineddata")));
    QDir().mkpath(filesDir());
}

void TestProfile::useTmpAsRuntimeDir() const
{
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_tmp.path()));
}

QString TestProfile::textPagePath(const QString& name, const QStringList& lines, int width) const
{
    const QString path = filesDir() + QLatin1Char('/') + name;
    drawnpages::textLinesPage(lines, width).save(path);
    return path;
}

QString TestProfile::textPage(const QString& name, const QStringList& lines, int width) const
{
    return QUrl::fromLocalFile(textPagePath(name, lines, width)).toString();
}

bool TestProfile::installOrientationData()
{
    const QString osd = tdataDir().absoluteFilePath(QStringLiteral("osd.traineddata"));
    // Copies only when the file is absent, since QFile::copy does not overwrite an existing file.
    return QFileInfo::exists(osd)
        || QFile::copy(QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/osd.traineddata"), osd);
}

QString TestProfile::plainFile(const QString& name, const QByteArray& content) const
{
    const QString path = filesDir() + QLatin1Char('/') + name;
    QFile f(path);
    // A file that cannot be opened is skipped without notice, but its URL is still returned.
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return QUrl::fromLocalFile(path).toString();
}

QString TestProfile::baseTemp()
{
    // Filled on the first call, which the first profile's constructor makes before changing
    // TMPDIR, so later calls keep the system folder.
    static const QString base = QDir::tempPath();
    return base;
}
