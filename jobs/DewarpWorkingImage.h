#pragma once

#include <QString>

// Straightens the working image at workPath into workPath + "_dewarp.jpg".
// On success the working image is deleted and the dewarped image's path is
// returned; otherwise nothing of the attempt is left behind and workPath is
// returned, so the page is recognised undewarped.
QString dewarpWorkingImage(const QString& workPath);
