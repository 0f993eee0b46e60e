#pragma once

#include <QString>

#include <string>

// The language data folder handed to the engine by every recognition run:
// the program's own folder, unless a caller of the process (the command-line
// converter, which may also take languages from another folder) chose
// another one before any run starts.
void setLanguageDataPathOverride(const QString& path);
std::string languageDataPath();
