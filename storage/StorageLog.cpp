#include "StorageLog.h"

// Defines lcStorage under the category name img2text.storage, so storage messages can be filtered.
Q_LOGGING_CATEGORY(lcStorage, "img2text.storage")
