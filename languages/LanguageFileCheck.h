#pragma once

#include <QString>

#include <functional>

// Whether a language data file loads as language data, asked of the engine
// itself: its own program, "tesseract" on the PATH, started in a child
// process to read a tiny blank image with that one language. Exit status 0
// means the engine loaded the file; any other end (a status other than 0,
// a crash, no end within the time limit) means it could not.
//
// A child process, not a load inside this process: the file comes from the
// network, and the engine's readers stop the whole process on some damaged
// files (its internal checks abort), which in the window would take the
// user's open project with it. A load in a child costs about a third of a
// second for the larger files, next to a download of several megabytes.
class LanguageFileCheck
{
public:
    enum class Result {
        Loads,        // the engine loaded the file
        DoesNotLoad,  // the engine refused it (or crashed, or took too long)
        CannotCheck,  // the engine's program is missing or could not start
        Stopped,      // stopRequested() said so; the child was ended
    };

    // Checks folder/<key>.traineddata. The folder must be a private working
    // folder: the probe image is written into it. stopRequested is asked
    // every quarter second while the child runs. *detail gets the reason
    // (the child's last message, or why it could not start) for the log.
    static Result check(const QString& folder, const QString& key,
                        const std::function<bool()>& stopRequested, QString* detail);

    // How long one check may take.
    static constexpr int kTimeLimitMs = 120 * 1000;
};
