#pragma once

#include <QList>
#include <QSizeF>
#include <QString>

#include <atomic>

class QProcess;

// The pages of a document (a PDF, or a TIFF of several pages) as the image
// list knows them: the intake only looks into the document (how many pages,
// how large) and gives each page the name its image will have, and the page
// image is drawn from the document when a run needs it, or again when it is
// gone (an emptied temporary folder).
//
// A page's record keeps the document as its orgSrc and a page image named
// "<document name>-page<n>.png" in a page folder of the private temporary
// folder as its src; that pair is all the drawing needs, so pages of a
// project read back from its file are drawn the same way.
class DocumentPages
{
public:
    // What the intake learned about a document: the size of each page
    // (points for a PDF, pixels for a TIFF), or why it could not be read.
    struct Inspection
    {
        QList<QSizeF> pages;
        QString error;
        bool cancelled = false;
        // The inspecting program was ended by a signal (Ctrl+C to the
        // process group).
        bool interrupted = false;
    };

    enum class Status {
        Ready,        // the page image is there (or the source is no document page)
        Drawn,        // it was drawn just now
        Cancelled,    // the cancel flag stopped the drawing
        Interrupted,  // the renderer was ended by a signal (Ctrl+C to the process group)
        DocumentGone, // the image is gone and so is its document
        Failed,
    };
    struct Drawing
    {
        Status status = Status::Ready;
        // The sentence for the item when the page could not be drawn.
        QString text;
        bool ok() const { return status == Status::Ready || status == Status::Drawn; }
    };

    // The resolution PDF pages are drawn at when the memory allows it.
    static constexpr int kPdfDpi = 150;

    static bool isPdf(const QString& pathOrUrl);
    static bool isTiff(const QString& pathOrUrl);

    // Page sizes of the PDF (by `mutool pages`) or TIFF document at path.
    static Inspection inspect(const QString& path, const std::atomic<bool>* cancel = nullptr);

    // "<document name>-page<n>.png"; a name too long for the file system
    // becomes "page<n>.png".
    static QString pageFileName(const QString& documentPath, int page);
    // The page number src names, 0 when it is no page image of a document.
    static int pageNumberOf(const QString& src);
    // src is the page image of the document orgSrc (URLs or paths).
    static bool isDocumentPage(const QString& src, const QString& orgSrc);

    // The resolution a PDF page of that size (in points) is drawn at: kPdfDpi
    // unless the page would then be larger than 100 megapixels or not fit
    // budgetBytes of recognition memory (0: no budget), then the highest
    // whole dpi that fits (at least 1).
    static int resolutionFor(const QSizeF& points, quint64 budgetBytes);
    // The recognition memory budget of this machine (the session's).
    static quint64 memoryBudget();
    // The note an item carries when its page is drawn at less than kPdfDpi.
    static QString reducedResolutionNote(int dpi);

    // Makes sure the page image src of the document orgSrc exists: draws it
    // (one page, into a temporary name that is renamed when complete) when
    // it is missing. Sources that are no document page are Ready as they
    // are. budgetBytes 0 means memoryBudget().
    static Drawing ensurePageImage(const QString& src, const QString& orgSrc,
                                   const std::atomic<bool>* cancel = nullptr, quint64 budgetBytes = 0);

    // Waits for a started program in short slices, stopping it when *cancel
    // becomes true. Returns false when it was stopped that way.
    static bool waitUnlessCancelled(QProcess& proc, const std::atomic<bool>* cancel);
    // Stops the program and waits until it has ended.
    static void stopProgram(QProcess& proc);
    // What a failed program said: its last lines of standard error, else
    // Qt's text, else its exit status.
    static QString processReport(QProcess& proc);
};
