#include "OcrImgItemEvents.h"

OcrImgItemEvents* OcrImgItemEvents::instance()
{
    // Never deleted: items may announce changes until the process ends.
    static OcrImgItemEvents* events = new OcrImgItemEvents;
    return events;
}
