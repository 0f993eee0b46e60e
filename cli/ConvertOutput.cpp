#include "ConvertOutput.h"

#include "OcrImgModel.h"

ConvertOutput::ConvertOutput(OcrImgModel& model, const ConvertOptions& options, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_options(options)
{
}

ConvertOutput::~ConvertOutput() = default;

QString ConvertOutput::typeInfoFor(const QString&)
{
    return QString();
}

bool ConvertOutput::start(QString* error)
{
    *error = QStringLiteral("writing files is not available in this build");
    return false;
}

void ConvertOutput::exportFinished() {}
bool ConvertOutput::placeResult(QString*) { return false; }
bool ConvertOutput::placeFiles(const QString&, QString*) { return false; }
