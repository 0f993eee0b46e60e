#pragma once

#include "ConvertOptions.h"
#include "LanguageData.h"
#include "PageOutcome.h"
#include "TraceCleaner.h"

#include "ImgUrlInputItem.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>

#include <memory>

class OcrImgItem;
class ConversionSession;
class ConvertOutput;
class ProgressReporter;

// One run of the command-line converter on the window's own pipeline: the
// conversion session recognises the pages on its pool and writes them into a
// project (the named one, or a throw-away one in the private temporary
// folder); progress goes to standard error, JSON lines to standard output,
// and the output stage writes each page as soon as it is finished.
//
// Termination signals stop it cleanly: queued pages are dropped, running
// ones finish and are saved, the project is closed; a second signal
// abandons the running pages too.
class ConvertSession : public QObject
{
    Q_OBJECT
public:
    explicit ConvertSession(ConvertOptions options, QObject* parent = nullptr);
    ~ConvertSession() override;

    // Checks the languages, opens the project, gathers the inputs and starts
    // the recognition. Returns -1 when the session is running (finished()
    // follows), else the exit status of a run that could not start.
    int start();

signals:
    void finished(int status);

public slots:
    void interrupt();

private slots:
    void itemStatus(OcrImgItem* item);

private:
    bool openProject(QString* error, int* status);
    void pageFinished(OcrImgItem* item);
    void releasePage(OcrImgItem* item);
    void startOutput();
    void outputPage(OcrImgItem* item);
    bool isPageFormat() const;
    QList<ImgUrlInputItem> chooseRecords(const QList<ImgUrlInputItem>& records);
    void addRecords(const QList<ImgUrlInputItem>& records);
    void trackItem(OcrImgItem* item);
    void keepPage(OcrImgItem* item);
    void reportSkipped(const ImgUrlInputItem& record);
    int runTotal() const { return m_pageOf.size(); }
    PageOutcome outcomeOf(OcrImgItem* item, PageOutcome::State state) const;
    QString unsavedText(const OcrImgItem* item) const;
    void allDone();
    void outputFinished(bool ok, const QString& error);
    int recognitionStatus() const;
    void end(int status);
    void abandon();
    void closeAndClean();
    void printJson(const PageOutcome& outcome);
    void fail(const QString& text);

    ConvertOptions m_options;
    LanguageData m_languages;
    TraceCleaner m_traces;
    std::unique_ptr<ConversionSession> m_model;
    std::unique_ptr<ProgressReporter> m_progress;
    std::unique_ptr<ConvertOutput> m_output;
    // Why the output could not start; the run reports it at its end.
    QString m_outputError;
    // The pages are all recognised and the merged file is being finished.
    bool m_writingOutput = false;
    QList<ImgUrlInputItem> m_records;
    // The pages of this run in the order of its sources (the output's
    // order): added now, or read back from a resumed project.
    QList<OcrImgItem*> m_runItems;
    // Page records of items read back from a resumed project, whose page
    // folders (of the run that made them) go at the end as well.
    QList<ImgUrlInputItem> m_loadedPages;
    bool m_resuming = false;
    // Pages the resumed project holds finished, and sources left out
    // because their output is there.
    QSet<OcrImgItem*> m_resumedDone;
    int m_skipped = 0;
    QHash<OcrImgItem*, qint64> m_startedAt;   // ms on m_clock
    QHash<OcrImgItem*, int> m_pageOf;
    // Each item's place in m_runItems (the output's page index).
    QHash<OcrImgItem*, int> m_indexOf;
    QHash<OcrImgItem*, bool> m_isPdfPage;
    QSet<OcrImgItem*> m_finished;
    QElapsedTimer m_clock;
    qint64 m_addedAt = 0;
    bool m_interrupted = false;
    bool m_ending = false;
    bool m_closed = false;
    bool m_abandoned = false;
    bool m_projectIncomplete = false;
    // Pages reported as not stored in the project, and how many of them a
    // last retry at the end stored after all.
    QSet<OcrImgItem*> m_unsaved;
    int m_savedLater = 0;
};
