#pragma once

// A private user profile for tests and benchmarks that run the program's
// parts for real: HOME and TMPDIR in temporary folders of their own, a fixed
// project key, Debian's English language data in the language data folder,
// a folder for the test's own files, and pages of known words drawn with
// QPainter. Child processes inherit it through the environment.

// The program's folders, which the tests that use a profile look into.
#include "AppFolders.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TestProfile
{
public:
    explicit TestProfile(const QString& prefix = QStringLiteral("profile"));

    QString homePath() const { return m_home.path(); }
    QString tmpPath() const { return m_tmp.path(); }
    QString filesDir() const { return m_home.path() + QStringLiteral("/files"); }

    // Points XDG_RUNTIME_DIR at the private temporary folder, which is
    // private to the user (0700) as Qt requires of it.
    void useTmpAsRuntimeDir() const;

    // Draws the lines in black on a white page (40-pixel letters, 90 pixels
    // apart) and saves it as a PNG under name; returns its path.
    QString textPagePath(const QString& name, const QStringList& lines, int width = 1200) const;

    // The same page; returns its file URL.
    QString textPage(const QString& name, const QStringList& lines, int width = 1200) const;

    // Puts Debian's orientation data beside the languages, as the program
    // does at start; true when it is there.
    static bool installOrientationData();

    // A file with the given content; returns its file URL.
    QString plainFile(const QString& name, const QByteArray& content) const;

    // The system's temporary folder, taken before any test points TMPDIR at
    // a folder of its own.
    static QString baseTemp();

private:
    QTemporaryDir m_home;
    QTemporaryDir m_tmp;
};
