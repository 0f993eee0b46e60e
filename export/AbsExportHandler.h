#pragma once

#include <QString>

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

protected:
    AbsExportHandler() = default;
    AbsExportHandler(const AbsExportHandler&) = delete;
    AbsExportHandler& operator=(const AbsExportHandler&) = delete;

    void fail(const QString& text)
    {
        m_hasError = true;
        m_errorText = text;
    }

private:
    bool m_hasError = false;
    QString m_errorText;
};
