/*
 * Defines the lcPlatform logging category, which the platform code's warnings use.
 */
#include "PlatformLog.h"

Q_LOGGING_CATEGORY(lcPlatform, "img2text.platform")
