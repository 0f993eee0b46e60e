#pragma once

// A private user profile for the jobs tests: HOME and TMPDIR in temporary
// folders, a fixed project key, and Debian's English language data in the
// program's language data folder. Pages with known words are drawn with
// QPainter.

#include "AppFolders.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

class JobsTestEnv
{
public:
    JobsTestEnv()
        : m_home(baseTemp() + QStringLiteral("/home-XXXXXX"))
        , m_tmp(baseTemp() + QStringLiteral("/tmp-XXXXXX"))
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        qputenv("IMG2TEXT_PROJECT_KEY", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYX");
        QFile::copy(QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata"),
                    tdataDir().absoluteFilePath(QStringLiteral("eng.traineddata")));
        QDir().mkpath(filesDir());
    }

    QString filesDir() const { return m_home.path() + QStringLiteral("/files"); }
    QString tmpPath() const { return m_tmp.path(); }

    // Draws the lines on a white page, saves it as a PNG and returns its URL.
    QString textPage(const QString& name, const QStringList& lines) const
    {
        QImage page(1200, 200 + 90 * lines.size(), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter p(&page);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(40);
        p.setFont(font);
        p.setPen(Qt::black);
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(60, 120 + 90 * i, lines.at(i));
        p.end();
        const QString path = filesDir() + QLatin1Char('/') + name;
        page.save(path);
        return QUrl::fromLocalFile(path).toString();
    }

    QString plainFile(const QString& name, const QByteArray& content) const
    {
        const QString path = filesDir() + QLatin1Char('/') + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return QUrl::fromLocalFile(path).toString();
    }

private:
    // The system's temporary folder, taken before any test points TMPDIR
    // at a folder of its own.
    static QString baseTemp()
    {
        static const QString base = QDir::tempPath();
        return base;
    }

    QTemporaryDir m_home;
    QTemporaryDir m_tmp;
};
