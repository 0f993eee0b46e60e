#pragma once

class QTranslator;

// The organisation names QSettings files are kept under; QtQuick.Dialogs
// keeps the file dialog's state there. The program, its QML and window test
// harnesses and the window benchmarks all set the same ones.
void setOrganizationNames();

// Loads the program's English texts into translator and installs it: the
// QML names its texts by id, and these turn the ids into words. False when
// the texts are not among the resources.
bool installEnglishTexts(QTranslator& translator);
