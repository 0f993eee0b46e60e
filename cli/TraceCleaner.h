#pragma once

#include <QString>
#include <QStringList>

// Takes away what a conversion without a project would otherwise leave in
// the user's folders and the temporary folder: the throw-away project file
// with its companions, the page images of PDF documents, stray working
// images, and the folders the run itself had to create (only while empty).
class TraceCleaner
{
public:
    // Notes which of the program's folders exist before the run.
    TraceCleaner();

    void addFile(const QString& path) { m_files << path; }
    void addFolder(const QString& path) { m_folders << path; }
    // The project file and the files SQLite and the manifest put beside it.
    void addProject(const QString& path);
    // The working images a recognition of source may leave when abandoned.
    void addWorkingImages(const QString& sourcePath);

    void clean();

private:
    QStringList m_files;
    QStringList m_folders;
    QStringList m_createdFolders; // innermost first
};
