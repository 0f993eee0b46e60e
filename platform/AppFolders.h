#pragma once

#include <QDir>
#include <QString>

// The program's per-user folders and the file-name helpers other subsystems
// share. Paths are absolute with "/" separators, as Qt forms them.

// Application id: names the application folder and identifies the program
// to the maker's service.
inline constexpr const char kAppId[] = "brindlex_img2text_win";

// "AppData/Roaming" below the home folder when that folder exists, otherwise
// "Application Data" below the home folder. Creates nothing.
QDir appDataDir();

// The application folder ("brindlex_img2text_win" in appDataDir()), created
// with its parents when create is true.
QDir appDir(bool create);

// The language data folder "tdata", created with its parents on every call.
QDir tdataDir();

// The projects folder; asking for it creates nothing.
QDir projectsDir();

// Absolute path of "lang.qt"; creates the application folder first.
QString langSettingsPath();

// Turns a name into one that is a valid file name on Windows too: a reserved
// device name becomes wholly percent-encoded, and the characters Windows
// refuses (plus "%" itself, so the mapping can be undone) become %xx.
QString toSafeFileName(const QString& name);

// Removes a folder and its visible contents. Failures are ignored; a hidden
// entry survives, and so does its folder. Symbolic links are removed as
// links, never followed.
void removeDirRecursively(const QString& path);
