// The converter turns a page that lies upside down upright before reading it,
// and --no-rotate leaves it as it lies. The page is drawn by the test.

#include "ConvertRunner.h"
#include "TestProfile.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

const QStringList kLines = {QStringLiteral("The quarterly report was sent to every member"),
                            QStringLiteral("of the board before the meeting in the autumn,"),
                            QStringLiteral("and nobody asked for the figures of the harbour"),
                            QStringLiteral("because the budget had already been published.")};

void drawUpsideDown(const QString& path)
{
    QImage page(1600, 1200, QImage::Format_Grayscale8);
    page.fill(255);
    {
        QPainter p(&page);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(40);
        p.setFont(font);
        for (int i = 0; i < kLines.size(); ++i)
            p.drawText(100, 150 + 90 * i, kLines.at(i));
    }
    page.transformed(QTransform().rotate(180)).save(path);
}

} // namespace

class TestConvertTurn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_profile = std::make_unique<TestProfile>(QStringLiteral("convert-turn")); }

    void upsideDownPageIsReadUpright_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("readsTheText");
        QTest::newRow("turned by default") << QStringList{} << true;
        QTest::newRow("--no-rotate") << QStringList{QStringLiteral("--no-rotate")} << false;
    }

    void upsideDownPageIsReadUpright()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, readsTheText);
        // GIVEN a page lying upside down
        QVERIFY(QDir().mkpath(m_profile->filesDir()));
        const QString page = m_profile->filesDir() + QStringLiteral("/upside-down.png");
        drawUpsideDown(page);

        // WHEN it is converted to text on standard output
        const ConvertRun run = runConvert(QStringList{page, QStringLiteral("-o"), QStringLiteral("-")} + options);

        // THEN its words are read exactly when it was turned
        QVERIFY2(run.status == 0, qPrintable(run.err));
        const QString text = QString::fromUtf8(run.out);
        QCOMPARE(text.contains(QStringLiteral("quarterly")) && text.contains(QStringLiteral("harbour")), readsTheText);
    }

    void helpNamesTheOption()
    {
        const ConvertRun run = runConvert({QStringLiteral("--help")});
        QCOMPARE(run.status, 0);
        QVERIFY(QString::fromUtf8(run.out).contains(QStringLiteral("--no-rotate")));
    }

private:
    std::unique_ptr<TestProfile> m_profile;
};

QTEST_MAIN(TestConvertTurn)
#include "tst_convert_turn.moc"
