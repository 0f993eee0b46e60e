#pragma once

#include <QString>
#include <QStringList>

struct ExportPage;

// One output format. The export opens a file, hands it the pages that
// belong in it (index counts from 0 within the file) and finishes it; after
// every call it looks at hasError() and stops with errorText(). Handlers
// see page values only, never the image list.
class AbsExportHandler
{
public:
    virtual ~AbsExportHandler() = default;

    virtual void openFile(const QString& path) = 0;
    virtual void writeItem(const ExportPage& page, int index) = 0;
    virtual void finishFile() = 0;

    bool hasError() const { return m_hasError; }
    QString errorText() const { return m_errorText; }

    // Files written beside the handler's own files that those name (a
    // dewarped page's image named by hOCR or ALTO); they go wherever the
    // files they stand beside go.
    QStringList sideFiles() const { return m_sideFiles; }

    // Whether files may be written beside the handler's files (on by
    // default). Off for a file that has no folder to stand in (one written
    // to standard output): a page whose image would be such a file names no
    // image, and imagesLeftOut() counts it.
    void setSideFilesAllowed(bool allowed) { m_sideFilesAllowed = allowed; }
    bool sideFilesAllowed() const { return m_sideFilesAllowed; }
    int imagesLeftOut() const { return m_imagesLeftOut; }

protected:
    AbsExportHandler() = default;
    AbsExportHandler(const AbsExportHandler&) = delete;
    AbsExportHandler& operator=(const AbsExportHandler&) = delete;

    void fail(const QString& text)
    {
        m_hasError = true;
        m_errorText = text;
    }

    void addSideFile(const QString& path) { m_sideFiles << path; }
    void noteImageLeftOut() { ++m_imagesLeftOut; }

private:
    QStringList m_sideFiles;
    bool m_sideFilesAllowed = true;
    int m_imagesLeftOut = 0;
    bool m_hasError = false;
    QString m_errorText;
};
