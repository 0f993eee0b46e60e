#include "ConvertOutput.h"

bool writeConvertOutput(OcrImgModel&, const ConvertOptions&, QString* error)
{
    *error = QStringLiteral("writing files is not available in this build");
    return false;
}
