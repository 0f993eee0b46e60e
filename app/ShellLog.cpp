/*
 * Defines the lcShell logging category, which can be filtered by the name "img2text.shell".
 */
#include "ShellLog.h"

Q_LOGGING_CATEGORY(lcShell, "img2text.shell")
