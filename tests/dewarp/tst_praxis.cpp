// The principal-axis minimiser: convergence on a bowl and on Rosenbrock's
// valley, determinism across calls and threads, the inner loop for n = 2,
// the singular value decomposition, and failures that end the call instead
// of the process.

#include "Praxis.h"

#include <QtTest>

#include <cmath>
#include <future>
#include <vector>

using namespace dewarp;

namespace {

double bowl(const double* x, int, void*, void*)
{
    return (x[0] - 1) * (x[0] - 1) + (x[1] - 2) * (x[1] - 2);
}

double rosenbrock(const double* x, int, void*, void*)
{
    const double a = x[1] - x[0] * x[0], b = 1 - x[0];
    return 100 * a * a + b * b;
}

// Weighted squares with neighbours coupled, least (0) at x[i] = 0.1 i.
double coupled(const double* x, int n, void*, void*)
{
    double s = 0;
    for (int i = 0; i < n; ++i) {
        const double d = x[i] - 0.1 * i;
        s += (i + 1) * d * d;
        if (i > 0) {
            const double c = d - (x[i - 1] - 0.1 * (i - 1));
            s += 5 * c * c;
        }
    }
    return s;
}

struct Run
{
    std::vector<double> x;
    double value;
};

Run minimise(PraxisFunction f, std::vector<double> x, double t0 = 0.001, double h0 = 0.001)
{
    const double v = praxis(t0, h0, int(x.size()), 0, x.data(), nullptr, nullptr, f);
    return {x, v};
}

} // namespace

class TestPraxis : public QObject
{
    Q_OBJECT

private slots:
    void bowlFromOrigin()
    {
        const Run r = minimise(bowl, {0, 0});
        QVERIFY2(std::abs(r.x[0] - 1) < 1e-3 && std::abs(r.x[1] - 2) < 1e-3,
                 qPrintable(QString("%1 %2").arg(r.x[0]).arg(r.x[1])));
        QVERIFY(r.value < 1e-6);
        QCOMPARE(r.value, bowl(r.x.data(), 2, nullptr, nullptr));
    }

    void rosenbrockValley()
    {
        const Run r = minimise(rosenbrock, {-1.2, 1}, 1e-6, 1);
        QVERIFY2(std::abs(r.x[0] - 1) < 1e-3 && std::abs(r.x[1] - 1) < 2e-3,
                 qPrintable(QString("%1 %2").arg(r.x[0]).arg(r.x[1])));
        QVERIFY(r.value < 1e-6);
    }

    void manyUnknowns()
    {
        std::vector<double> start(40, 1.0);
        const Run r = minimise(coupled, start, 1e-6, 1);
        for (int i = 0; i < 40; ++i)
            QVERIFY2(std::abs(r.x[i] - 0.1 * i) < 1e-3, qPrintable(QString::number(r.x[i])));
        QVERIFY(r.value < 1e-8);
    }

    void sameStartSamePointOnAnyThread()
    {
        const Run a = minimise(rosenbrock, {-1.2, 1}, 1e-6, 1);
        const Run b = minimise(rosenbrock, {-1.2, 1}, 1e-6, 1);
        auto other = std::async(std::launch::async, [] { return minimise(rosenbrock, {-1.2, 1}, 1e-6, 1); });
        const Run c = other.get();
        QCOMPARE(a.x, b.x);
        QCOMPARE(a.value, b.value);
        QCOMPARE(a.x, c.x);
        QCOMPARE(a.value, c.value);
    }

    void innerLoopRunsOncePerMainLoopForTwoUnknowns()
    {
        std::vector<double> x{-1.2, 1};
        PraxisStats stats;
        praxis(1e-6, 1, 2, 0, x.data(), nullptr, nullptr, rosenbrock, {}, &stats);
        QVERIFY(stats.mainLoops > 1);
        QCOMPARE(stats.innerSteps, stats.mainLoops);

        std::vector<double> y(3, 1.0);
        praxis(1e-6, 1, 3, 0, y.data(), nullptr, nullptr, coupled, {}, &stats);
        QVERIFY(stats.innerSteps == 2 * stats.mainLoops || stats.innerSteps == 2 * stats.mainLoops - 1);
    }

    void decompositionOfAKnownMatrix()
    {
        // GIVEN a 3 x 3 matrix with known singular values (column-major)
        const std::vector<double> m{2, 0, 1, -1, 3, 0, 0, 1, 4};
        std::vector<double> ab = m, q(3), e(3);
        // WHEN it is decomposed and sorted
        praxis_detail::minfit(3, 1e-300, ab.data(), q.data(), e.data(), 30);
        praxis_detail::sortSingularValues(3, q.data(), ab.data());
        // THEN M^T M v = q^2 v for each column v, in decreasing order
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                double mtmv = 0;
                for (int k = 0; k < 3; ++k) {
                    double mtm = 0;
                    for (int r = 0; r < 3; ++r)
                        mtm += m[i * 3 + r] * m[k * 3 + r];
                    mtmv += mtm * ab[j * 3 + k];
                }
                QVERIFY(std::abs(mtmv - q[j] * q[j] * ab[j * 3 + i]) < 1e-9);
            }
        }
        QVERIFY(q[0] >= q[1] && q[1] >= q[2] && q[2] > 0);
    }

    void randomNumbersFollowTheMinimalStandard()
    {
        long seed = 1;
        praxis_detail::uniformRandom(seed);
        QCOMPARE(seed, 16807L);
        seed = 1;
        for (int i = 0; i < 10000; ++i)
            praxis_detail::uniformRandom(seed);
        QCOMPARE(seed, 1043618065L); // Park and Miller's published check value
    }

    void nonConvergingDecompositionEndsTheCallNotTheProcess()
    {
        // GIVEN a decomposition that may take no QR step at all
        std::vector<double> x{-1.2, 1};
        PraxisOptions options;
        options.minfitIterations = 0;
        // WHEN the search needs one, THEN the call fails with the reason
        bool failed = false;
        try {
            praxis(1e-6, 1, 2, 0, x.data(), nullptr, nullptr, rosenbrock, options);
        } catch (const PraxisError& e) {
            failed = QString(e.what()).contains("failed to converge");
        }
        QVERIFY(failed);
        QVERIFY(std::isfinite(x[0]) && std::isfinite(x[1]));
    }

    void evaluationLimitEndsTheCall()
    {
        std::vector<double> x{-1.2, 1};
        PraxisOptions options;
        options.maxEvaluations = 50;
        PraxisStats stats;
        QVERIFY_EXCEPTION_THROWN(
            praxis(1e-6, 1, 2, 0, x.data(), nullptr, nullptr, rosenbrock, options, &stats),
            PraxisError);
        QCOMPARE(stats.evaluations, 50LL);
    }
};

QTEST_APPLESS_MAIN(TestPraxis)
#include "tst_praxis.moc"
