/*
 * Defines the logging category that all dewarp messages are written under.
 */
#include "DewarpLog.h"

Q_LOGGING_CATEGORY(lcDewarp, "img2text.dewarp")
