#pragma once

#include "ConvertOptions.h"

#include <QString>

class OcrImgModel;

// Writes the recognised pages of model as the options ask: one file per
// source in the OUTPUT folder, one merged file, a list-mode sheet, or merged
// text on standard output. False with *error when the output failed.
bool writeConvertOutput(OcrImgModel& model, const ConvertOptions& options, QString* error);
