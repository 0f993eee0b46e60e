/*
 * Defines the export's logging category, used for its warnings and debug messages.
 */
#include "ExportLog.h"

Q_LOGGING_CATEGORY(lcExport, "img2text.export")
