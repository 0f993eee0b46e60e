#pragma once

#include <QString>

#include <string>

// The language data folder handed to the engine by every recognition run.
//
// The engine reads all languages of one recognition from one folder. The
// program's languages are those in its own folder (tdataDir()) and those the
// system has (systemTessdataDir(), where apt puts tesseract-ocr-<lang>); a
// language in both places is read from the program's folder. When the system
// folder adds nothing, the program's own folder is handed over as it is;
// otherwise a private folder of links ("tessdata-<pid>" in the private
// temporary folder, owned through a lock on "tessdata-<pid>.lock") joins the
// two, brought up to date on every call and removed by the next start once
// its process has ended.
//
// A caller of the process (the command-line converter, which resolves its
// languages itself) may choose another folder before any run starts.
void setLanguageDataPathOverride(const QString& path);
std::string languageDataPath();

// The folder languageDataPath() returns without an override, as a QString.
QString joinedLanguageDataFolder();
