#pragma once

// Runs img2text-convert as a child process and keeps what it wrote, and
// draws the PDF documents it reads.

#include <QByteArray>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFont>
#include <QList>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QString>
#include <QStringList>

struct ConvertRun
{
    int status = -1;
    QByteArray out;
    QString err;

    // The --json lines, each parsed (an unparsable line gives an empty object).
    QList<QJsonObject> jsonLines() const
    {
        QList<QJsonObject> lines;
        for (const QByteArray& line : out.split('\n')) {
            if (!line.isEmpty())
                lines << QJsonDocument::fromJson(line).object();
        }
        return lines;
    }
};

inline QString convertProgram()
{
    return QString::fromLocal8Bit(qgetenv("IMG2TEXT_CONVERT"));
}

inline ConvertRun runConvert(const QStringList& args, const QByteArray& input = QByteArray(),
                             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                             const QString& program = convertProgram())
{
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.start(program, args);
    proc.waitForStarted();
    if (!input.isEmpty())
        proc.write(input);
    proc.closeWriteChannel();
    ConvertRun run;
    if (!proc.waitForFinished(300000)) {
        proc.kill();
        proc.waitForFinished();
    }
    run.status = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    run.out = proc.readAllStandardOutput();
    run.err = QString::fromLocal8Bit(proc.readAllStandardError());
    return run;
}

// Every file below root with its size, so two listings show what a run left.
inline QStringList listing(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out << it.filePath().mid(root.size());
    }
    out.sort();
    return out;
}


// An A5 document at 96 dpi with one line of large text on each page.
inline void drawPdf(const QString& path, const QStringList& pageTexts)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setResolution(96);
    QPainter p(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(36);
    p.setFont(font);
    for (int n = 0; n < pageTexts.size(); ++n) {
        if (n > 0)
            writer.newPage();
        p.drawText(40, 120, pageTexts.at(n));
    }
}
