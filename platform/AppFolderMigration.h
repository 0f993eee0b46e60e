#pragma once

#include <QString>
#include <QStringList>

// Moves the application folder of earlier versions (legacyAppDir(), the
// Windows-style "Application Data/brindlex_img2text_win") once into the XDG
// folders: "settings.ini" and "lang.qt" into configDir(), everything else
// (projects, language data, the project key, logs) into appDir().
//
// Entries are renamed, so a project keeps its bytes and its key file stays
// with it; across file systems they are copied and the original removed only
// after a complete copy. A project another process has open (it holds the
// flock on the project file) is left where it is with its companion files,
// and so is an entry whose name is already taken in the new folder; the old
// folder then stays, and the next start moves what has become free. An old
// folder left empty is removed, so later starts find nothing to do.
class AppFolderMigration
{
public:
    struct Outcome
    {
        QStringList moved; // old paths that were moved
        QStringList left;  // old paths left behind, each with its reason
    };

    // Runs the move; cheap when there is no old folder.
    static Outcome run();
};
