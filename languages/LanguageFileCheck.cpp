/*
 * Asks the recognition engine's own program whether a language data file loads. It writes a blank
 * probe image into the given folder, runs the program on it in a child process with that folder as
 * its data directory and the one language key, and turns the way the child ends into a Result. The
 * wait is polled in quarter-second steps, so a stop request or the time limit can kill the child,
 * and the child is always reaped before returning. Every failing path writes *detail, so detail
 * must not be null.
 */
#include "LanguageFileCheck.h"

#include "LanguagesLog.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

// A white 8 x 8 grey-level image in the portable grey map format, which the
// engine's image library reads without any further library.
QByteArray probeImage()
{
    QByteArray image("P5\n8 8\n255\n");
    // 64 bytes are the 8 x 8 pixels at one byte each, since the maximum of 255 fits in a byte;
    // 0xff is that maximum, white.
    image.append(QByteArray(64, '\xff'));
    return image;
}

// The last non-empty line the child wrote, for the log.
QString lastLine(const QByteArray& output)
{
    // Trimmed first, so a trailing newline cannot make the last element empty.
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromLocal8Bit(lines.last().trimmed());
}

} // namespace

LanguageFileCheck::Result LanguageFileCheck::check(const QString& folder, const QString& key,
                                                   const std::function<bool()>& stopRequested,
                                                   QString* detail)
{
    // Searches the PATH; an empty result means no such program.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (program.isEmpty()) {
        *detail = QStringLiteral("the program \"tesseract\" was not found");
        return Result::CannotCheck;
    }
    const QString probePath = QDir(folder).filePath(QStringLiteral("probe.pgm"));
    QFile probe(probePath);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate) || probe.write(probeImage()) < 0
        || !probe.flush()) {
        *detail = probe.errorString();
        return Result::CannotCheck;
    }
    probe.close();

    QProcess child;
    // Only the folder given is searched, and one engine thread is plenty for
    // an 8 x 8 image.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TESSDATA_PREFIX"));
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // Only the standard error output is read, for the message; the recognised text of a blank
    // image is not needed.
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setProgram(program);
    child.setArguments({probePath, QStringLiteral("stdout"), QStringLiteral("--tessdata-dir"),
                        QDir::toNativeSeparators(folder), QStringLiteral("-l"), key});
    child.start(QIODevice::ReadOnly);
    if (!child.waitForStarted(30000)) {
        *detail = child.errorString();
        return Result::CannotCheck;
    }
    // The deadline starts after the child has started, so the start wait of up to 30 s does not
    // count towards kTimeLimitMs.
    const QDeadlineTimer deadline(kTimeLimitMs);
    while (child.state() != QProcess::NotRunning) {
        if (child.waitForFinished(250))
            break;
        // An empty stopRequested is treated as never asking to stop.
        const bool stop = stopRequested && stopRequested();
        if (stop || deadline.hasExpired()) {
            child.kill();
            child.waitForFinished(-1);
            if (stop) {
                *detail = QStringLiteral("stopped");
                return Result::Stopped;
            }
            *detail = QStringLiteral("the engine took longer than %1 s").arg(kTimeLimitMs / 1000);
            return Result::DoesNotLoad;
        }
    }
    const QString said = lastLine(child.readAllStandardError());
    // A crash is checked first, because the exit code means nothing after one.
    if (child.exitStatus() != QProcess::NormalExit) {
        *detail = QStringLiteral("the engine crashed (%1)").arg(said);
        return Result::DoesNotLoad;
    }
    if (child.exitCode() != 0) {
        *detail = QStringLiteral("exit status %1 (%2)").arg(child.exitCode()).arg(said);
        return Result::DoesNotLoad;
    }
    qCDebug(lcLanguages).noquote() << "language data" << key << "loads";
    return Result::Loads;
}
