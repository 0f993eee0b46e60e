#pragma once

#include "ConvertOptions.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class ExportThread;
class OcrImgModel;

// The output stage: writes the recognised pages through the window's own
// export (the export thread and its handlers) into a staging folder beside
// OUTPUT and only then puts the result in place, so an interrupted or failed
// run never leaves a half-written file under the name asked for.
//
// OUTPUT is one file with --merge and in list mode, a folder that gets one
// file per source otherwise (files of the same name are replaced), and "-"
// sends merged text to standard output.
class ConvertOutput : public QObject
{
    Q_OBJECT
public:
    ConvertOutput(OcrImgModel& model, const ConvertOptions& options, QObject* parent = nullptr);
    ~ConvertOutput() override;

    // The export's type text for a format, as the export dialog offers it.
    static QString typeInfoFor(const QString& format);

    // Starts the export; finished() follows. False with *error when it could
    // not start.
    bool start(QString* error);
    // The export still finishes (it cannot be cut off), but its result is
    // thrown away instead of put in place.
    void discard() { m_discard = true; }

signals:
    void finished(bool ok, const QString& error);

private:
    void exportFinished();
    bool placeResult(QString* error);
    bool placeFiles(const QString& stagedFolder, QString* error);

    OcrImgModel& m_model;
    ConvertOptions m_options;
    std::unique_ptr<QTemporaryDir> m_staging;
    ExportThread* m_thread = nullptr;
    bool m_discard = false;
};
