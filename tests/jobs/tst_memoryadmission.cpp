// Recognition runs are admitted by the memory their page will take: a large
// page waits until it fits beside the runs in progress, runs alone when it
// is larger than the whole budget, and is not overtaken by smaller ones.
#include "TestProfile.h"

#include "ConversionSession.h"
#include "MemoryAdmission.h"
#include "OcrImgItem.h"
#include "OcrImgModel.h"

#include "OcrProjectDb.h"

#include <QImage>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

constexpr quint64 kMiB = 1024 * 1024;

// Admits bytes on a thread of its own and holds them until told to let go.
class Runner
{
public:
    Runner(MemoryAdmission& admission, quint64 bytes)
        : m_thread([this, &admission, bytes] {
            const quint64 charge = admission.admit(bytes);
            m_admitted = true;
            m_done.acquire();
            admission.release(charge);
        })
    {
    }
    // Must not be destroyed while its admission is still blocked.
    ~Runner()
    {
        m_done.release();
        m_thread.join();
    }
    bool admitted() const { return m_admitted; }

private:
    std::atomic<bool> m_admitted{false};
    QSemaphore m_done;
    std::thread m_thread;
};

} // namespace

class TestMemoryAdmission : public QObject
{
    Q_OBJECT

private slots:
    void estimateFollowsThePixelCount()
    {
        const quint64 a4 = MemoryAdmission::estimatePageBytes(2480LL * 3508);
        const quint64 mp144 = MemoryAdmission::estimatePageBytes(12000LL * 12000);
        QVERIFY(a4 < 300 * kMiB); // an ordinary scan fits what the pool sizing gives a worker
        QVERIFY2(mp144 > 1200 * kMiB, qPrintable(QString::number(mp144 / kMiB)));
        QCOMPARE(MemoryAdmission::estimatePageBytes(0), a4); // unknown: an A4 scan
    }

    void pixelCountComesFromTheHeader()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.png"));
        QImage page(300, 200, QImage::Format_Grayscale8);
        page.fill(Qt::white);
        QVERIFY(page.save(path));
        QCOMPARE(MemoryAdmission::pixelCount(path), qint64(60000));
        QCOMPARE(MemoryAdmission::pixelCount(dir.filePath(QStringLiteral("missing.png"))), qint64(0));
    }

    void largePageWaitsUntilItFits()
    {
        MemoryAdmission admission(1000);
        auto first = std::make_unique<Runner>(admission, 600);
        QTRY_VERIFY(first->admitted());
        // WHEN a second page of 600 asks while the first runs
        Runner second(admission, 600);
        QTRY_COMPARE(admission.waiting(), 1);
        QVERIFY(!second.admitted());
        QCOMPARE(admission.inUse(), quint64(600));
        // THEN it runs once the first has finished
        first.reset();
        QTRY_VERIFY(second.admitted());
        QCOMPARE(admission.inUse(), quint64(600));
    }

    void smallPagesDoNotOvertakeAWaitingLargeOne()
    {
        MemoryAdmission admission(1000);
        auto first = std::make_unique<Runner>(admission, 600);
        QTRY_VERIFY(first->admitted());
        Runner large(admission, 600);
        QTRY_COMPARE(admission.waiting(), 1);
        // WHEN a small page asks that would fit right now
        Runner small(admission, 100);
        QTRY_COMPARE(admission.waiting(), 2);
        // THEN it waits its turn behind the large one
        QVERIFY(!small.admitted());
        first.reset();
        QTRY_VERIFY(large.admitted());
        QTRY_VERIFY(small.admitted());
        QCOMPARE(admission.inUse(), quint64(700));
    }

    void pageLargerThanTheBudgetRunsAlone()
    {
        MemoryAdmission admission(1000);
        auto small = std::make_unique<Runner>(admission, 100);
        QTRY_VERIFY(small->admitted());
        auto huge = std::make_unique<Runner>(admission, 5000);
        QTRY_COMPARE(admission.waiting(), 1);
        QVERIFY(!huge->admitted());
        small.reset();
        QTRY_VERIFY(huge->admitted());
        QCOMPARE(admission.inUse(), quint64(1000));
        Runner next(admission, 1);
        QTRY_COMPARE(admission.waiting(), 1);
        QVERIFY(!next.admitted());
        huge.reset();
        QTRY_VERIFY(next.admitted());
    }

    void imageListRunsWaitForTheirMemory()
    {
        // GIVEN an image list whose memory is all taken
        TestProfile profile;
        QVERIFY(OcrProjectDb::instance(false)->openProject(QString()));
        OcrImgModel model;
        MemoryAdmission* admission = model.memoryAdmission();
        const quint64 taken = admission->admit(admission->budget());
        // WHEN a page is added
        ImgUrlInputItem in;
        in.src = in.orgSrc = QStringLiteral("file:///nowhere/waiting.png");
        model.addItems({in});
        // THEN its run waits for memory, and goes on once there is room
        QTRY_COMPARE(admission->waiting(), 1);
        QVERIFY(model.item(0)->isRunning());
        admission->release(taken);
        QTRY_COMPARE_WITH_TIMEOUT(model.totalFinished(), 1, 60000);
        QCOMPARE(admission->inUse(), quint64(0));
        OcrProjectDb::instance(false)->closeProject();
    }

    void reductionToFit_data()
    {
        QTest::addColumn<qint64>("pixels");
        QTest::addColumn<quint64>("budget");
        QTest::addColumn<int>("reduceBy");
        const qint64 huge = 20000LL * 20000;
        const quint64 half = MemoryAdmission::estimatePageBytes(huge / 4);
        QTest::newRow("fits as it is") << huge << MemoryAdmission::estimatePageBytes(huge) << 1;
        QTest::newRow("fits at half") << huge << half << 2;
        QTest::newRow("a byte short of half") << huge << half - 1 << 3;
        QTest::newRow("2 GiB machine") << huge << quint64(0.6 * 2048 * kMiB) << 2;
        QTest::newRow("below what the engine takes") << huge << quint64(32 * kMiB) << 0;
    }

    void reductionToFit()
    {
        QFETCH(qint64, pixels);
        QFETCH(quint64, budget);
        QFETCH(int, reduceBy);
        QCOMPARE(MemoryAdmission::reductionToFit(pixels, budget), reduceBy);
        if (reduceBy > 0) {
            const qint64 k = reduceBy;
            QVERIFY(MemoryAdmission::estimatePageBytes(pixels / (k * k)) <= budget);
        }
    }

    // GIVEN an image list whose memory budget is smaller than a page needs
    // WHEN the page is recognised THEN it is read at a reduced size that fits,
    // recognised, and the item says so
    void pageLargerThanTheBudgetIsReadSmaller()
    {
        TestProfile profile;
        QVERIFY(OcrProjectDb::instance(false)->openProject(QString()));
        OcrImgModel model;
        const QString page = profile.textPage(QStringLiteral("wide.png"),
                                              {QStringLiteral("Invoice total 42"), QStringLiteral("Paid in full")},
                                              2400);
        const qint64 pixels = MemoryAdmission::pixelCount(QUrl(page).toLocalFile());
        QVERIFY(pixels > 0);
        model.session()->setMemoryBudget(MemoryAdmission::estimatePageBytes(pixels / 4));
        ImgUrlInputItem in;
        in.src = in.orgSrc = page;
        model.addItems({in});
        QTRY_COMPARE_WITH_TIMEOUT(model.totalFinished(), 1, 120000);
        OcrImgItem* item = model.item(0);
        QVERIFY2(item->isSuc(), qPrintable(item->errStr()));
        QVERIFY2(item->warning().contains(QStringLiteral("too large for the memory available")), qPrintable(item->warning()));
        QVERIFY2(item->warning().contains(QStringLiteral("1/2 of its width and height")), qPrintable(item->warning()));
        QVERIFY2(item->htmlResult().contains(QStringLiteral("Invoice")), qPrintable(item->htmlResult()));
        QCOMPARE(model.memoryAdmission()->inUse(), quint64(0));
        OcrProjectDb::instance(false)->closeProject();
    }

    void budgetIsTheShareThePoolSizingUses()
    {
        const quint64 GiB = 1024 * kMiB;
        QCOMPARE(OcrImgModel::recognitionMemoryBudget(10 * GiB), quint64(6 * GiB));
        QCOMPARE(OcrImgModel::recognitionMemoryBudget(0), quint64(300 * kMiB));
    }
};

QTEST_MAIN(TestMemoryAdmission)
#include "tst_memoryadmission.moc"
