#pragma once

#include <QDir>
#include <QString>

// The program's per-user folders and the file-name helpers other subsystems
// share. Paths are absolute with "/" separators, as Qt forms them.

// Application id: identifies the program to the maker's service.
inline constexpr const char kAppId[] = "brindlex_img2text_win";

// The name of the program's folders below the XDG base folders.
inline constexpr const char kAppFolderName[] = "img2text";

// The user's data folder of the XDG base directories: $XDG_DATA_HOME when it
// is an absolute path, otherwise ".local/share" below the home folder.
// Creates nothing.
QDir appDataDir();

// The application folder ("img2text" in appDataDir()) holding projects,
// language data, logs and the project key; created with its parents when
// create is true.
QDir appDir(bool create);

// The program's settings folder: "img2text" in $XDG_CONFIG_HOME (an absolute
// path) or in ".config" below the home folder; created with its parents
// when create is true.
QDir configDir(bool create);

// The application folder of earlier versions: "brindlex_img2text_win" in
// "AppData/Roaming" below the home folder when that folder exists, otherwise
// in "Application Data" below the home folder. Creates nothing; only the
// one-time move (AppFolderMigration) looks at it.
QDir legacyAppDir();

// The language data folder "tdata", created with its parents on every call.
QDir tdataDir();

// The projects folder; asking for it creates nothing.
QDir projectsDir();

// The system's language data folder, found the way the engine finds its own
// default: $TESSDATA_PREFIX when it is set, else the folder compiled into the
// engine (Debian: "/usr/share/tesseract-ocr/5/tessdata", where packages such
// as tesseract-ocr-deu put their files). Empty when that folder does not
// exist. Read-only for the program: languages found there count as
// installed, but downloads always go to tdataDir().
QString systemTessdataDir();

// Absolute path of "lang.qt" (the language choice) in the settings folder;
// creates the settings folder first.
QString langSettingsPath();

// Turns a name into one that is a valid file name on Windows too: a reserved
// device name becomes wholly percent-encoded, and the characters Windows
// refuses (plus "%" itself, so the mapping can be undone) become %xx.
QString toSafeFileName(const QString& name);

// Removes a folder and its visible contents. Failures are ignored; a hidden
// entry survives, and so does its folder. Symbolic links are removed as
// links, never followed.
void removeDirRecursively(const QString& path);
