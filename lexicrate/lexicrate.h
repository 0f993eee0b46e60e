#pragma once

#include "lexicrate_export.h"

#include <QString>

// Copies src (normally ":/eng.traineddata" or ":/osd.traineddata", which this
// library registers while it is loaded) to dst and makes dst readable and
// writable by its owner only. Returns false when the copy was not made; an
// existing dst is never overwritten.
LEXICRATE_EXPORT bool lexicrate_copy(QString src, QString dst);
