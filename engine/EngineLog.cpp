/*
 * Defines the lcEngine Qt logging category, named img2text.engine.
 */
#include "EngineLog.h"

Q_LOGGING_CATEGORY(lcEngine, "img2text.engine")
