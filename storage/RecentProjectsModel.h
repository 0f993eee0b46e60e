#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

// One project file of the recent-projects list; all four fields are texts.
struct RecentProjectEntry
{
    QString fn;       // file name without folder, as openProject takes it
    QString created;  // creation time (display text)
    QString modified; // last-modified time of the file (display text)
    QString detail;   // the manifest's image names, one per line
    QString name;     // the name the user gave the project (empty for one named by the program)
    bool inUse = false; // another process has the project open: it cannot be loaded here
};

// The project files in the projects folder, newest first. Filled once when
// constructed; a new popup makes a new model.
class RecentProjectsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles {
        CreatedRole = 1,
        ModifiedRole = 2,
        DetailRole = 3,
        FnRole = 4,
        SidRole = 5, // the row number
        NameRole = 6,  // the project's name, empty when the user gave none
        InUseRole = 7, // open in another process (window or converter)
    };

    explicit RecentProjectsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Deletes the project of that row and removes the row. Returns the empty
    // text when done or when the row does not exist; a project that is open
    // right now, here or in another instance, is refused (its files stay) and
    // the reason is returned.
    Q_INVOKABLE QString remove(int row);

    // Gives the project of that row the name (its file becomes
    // "<name>.brindpro" in the projects folder). Returns the empty text when
    // done, otherwise why not: a name a file cannot have, a name taken, or
    // a project open here or in another process.
    Q_INVOKABLE QString rename(int row, const QString& name);
    // What is wrong with name as a project's name; empty when it is good.
    Q_INVOKABLE QString nameError(const QString& name) const { return projectNameError(name); }
    static QString projectNameError(const QString& name);

    // Reads the projects folder and the manifests beside the project files.
    static QList<RecentProjectEntry> listProjects();
    // Deletes the project file, its "-wal", "-shm" and ".manifest" files,
    // unless a process has the project open.
    static void deleteProjectFiles(const QString& fileName);

    // The name a project file shows: its file name without ".brindpro" when
    // the user chose it (a converter's --project NAME), empty otherwise.
    static QString projectName(const QString& fileName);

    // The text remove() returns for the open project.
    static QString openProjectRefusal();

private:
    QList<RecentProjectEntry> m_entries;
};
