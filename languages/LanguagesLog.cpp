/*
 * Defines the lcLanguages logging category for the language code's debug messages.
 */
#include "LanguagesLog.h"

Q_LOGGING_CATEGORY(lcLanguages, "img2text.languages")
