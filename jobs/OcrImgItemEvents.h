#pragma once

#include <QObject>

class OcrImgItem;

// The changes of every item that a list as a whole follows (a save that
// failed or succeeded, a changed count of doubtful words), announced once
// for all items: a list of many thousand items then keeps one connection
// instead of one per item and signal. An item emits here on the thread it
// changes on, right after its own signal.
class OcrImgItemEvents : public QObject
{
    Q_OBJECT

public:
    // The one instance of the process.
    static OcrImgItemEvents* instance();

signals:
    void saveErrChanged(OcrImgItem* item);
    void doubtfulCountChanged(OcrImgItem* item);

private:
    OcrImgItemEvents() = default;
};
