#include "DewarpWorkingImage.h"

#include "DewarpPage.h"

#include <QFile>

QString dewarpWorkingImage(const QString& workPath)
{
    const QString dewarpedPath = workPath + QStringLiteral("_dewarp.jpg");
    if (dewarp::dewarpPage(QFile::encodeName(workPath).constData(),
                           QFile::encodeName(dewarpedPath).constData())) {
        QFile::remove(workPath);
        return dewarpedPath;
    }
    // A write that failed part-way may have left a partial file.
    QFile::remove(dewarpedPath);
    return workPath;
}
