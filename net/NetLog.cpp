/*
 * Defines the logging category the network code writes its debug messages under.
 */
#include "NetLog.h"

Q_LOGGING_CATEGORY(lcNet, "img2text.net")
