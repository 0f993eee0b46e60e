/*
 * Defines the logging category for the jobs code, named "img2text.jobs".
 */
#include "JobsLog.h"

Q_LOGGING_CATEGORY(lcJobs, "img2text.jobs")
