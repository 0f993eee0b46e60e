#pragma once

// A private user profile for tests that run the program's parts for real:
// HOME and TMPDIR in temporary folders of their own, a fixed project key,
// Debian's English language data in the language data folder, a folder for
// the test's own files, and pages of known words drawn with QPainter.

#include "AppFolders.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

class TestProfile
{
public:
    explicit TestProfile(const QString& prefix = QStringLiteral("profile"))
        : m_home(baseTemp() + QLatin1Char('/') + prefix + QStringLiteral("-home-XXXXXX"))
        , m_tmp(baseTemp() + QLatin1Char('/') + prefix + QStringLiteral("-tmp-XXXXXX"))
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        qputenv("IMG2TEXT_PROJECT_KEY", "AAECAwQFBgcICQoLDA0ODxAREhMUFRYX");
        QFile::copy(QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata"),
                    tdataDir().absoluteFilePath(QStringLiteral("eng.traineddata")));
        QDir().mkpath(filesDir());
    }

    QString homePath() const { return m_home.path(); }
    QString tmpPath() const { return m_tmp.path(); }
    QString filesDir() const { return m_home.path() + QStringLiteral("/files"); }

    // Draws the lines in black on a white page (40-pixel letters, 90 pixels
    // apart) and saves it as a PNG under name; returns its path.
    QString textPagePath(const QString& name, const QStringList& lines, int width = 1200) const
    {
        QImage page(width, 160 + 90 * lines.size(), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter p(&page);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(40);
        p.setFont(font);
        p.setPen(Qt::black);
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(60, 110 + 90 * i, lines.at(i));
        p.end();
        const QString path = filesDir() + QLatin1Char('/') + name;
        page.save(path);
        return path;
    }

    // The same page; returns its file URL.
    QString textPage(const QString& name, const QStringList& lines, int width = 1200) const
    {
        return QUrl::fromLocalFile(textPagePath(name, lines, width)).toString();
    }

    // A file with the given content; returns its file URL.
    QString plainFile(const QString& name, const QByteArray& content) const
    {
        const QString path = filesDir() + QLatin1Char('/') + name;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        return QUrl::fromLocalFile(path).toString();
    }

    // The system's temporary folder, taken before any test points TMPDIR at
    // a folder of its own.
    static QString baseTemp()
    {
        static const QString base = QDir::tempPath();
        return base;
    }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_tmp;
};
