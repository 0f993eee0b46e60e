/*
 * Minimises a function of n unknowns without derivatives by the principal-axis method. praxis
 * builds one PrincipalAxisSearch. Its run loop performs parabolic line searches along a set of
 * directions (lineSearch, innerStep) and extrapolates along a parabola through the last three
 * main-loop points (quadExtrapolate). It then replaces the directions with the principal axes of
 * the measured second differences, using a singular value decomposition (minfit,
 * sortSingularValues). Every function value passes through evaluate, which enforces the evaluation
 * limit by throwing PraxisError. Statistics are copied out both on return and on a throw.
 */
#include "Praxis.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace dewarp {

namespace praxis_detail {

double uniformRandom(long& seed)
{
    // Schrage's decomposition keeps 16807 * seed mod (2^31 - 1) within 32 bits.
    const long k = seed / 127773;
    seed = 16807 * (seed - k * 127773) - k * 2836;
    if (seed < 0)
        seed += 2147483647;
    // The product lies in (0, 1) for a seed between 1 and 2^31 - 2, the range the update keeps a
    // positive seed in.
    return double(seed) * 4.656612875e-10;
}

namespace {

inline double& at(double* m, int n, int row, int col)
{
    // Element (row, col) of an n x n matrix stored column by column, so column col is the n values
    // starting at col * n.
    return m[size_t(col) * size_t(n) + size_t(row)];
}

// Householder reduction of ab to upper bidiagonal form (diagonal in q,
// superdiagonal in e), then the right-hand transformations accumulated in
// place of ab. Returns the largest |q[i]| + |e[i]|, the scale of the
// convergence test.
double bidiagonalise(int n, double tol, double* ab, double* q, double* e)
{
    double g = 0, scale = 0;
    for (int i = 0; i < n; ++i) {
        e[i] = g;
        const int l = i + 1;
        double s = 0;
        for (int j = i; j < n; ++j)
            s += at(ab, n, j, i) * at(ab, n, j, i);
        g = 0;
        // A column whose squared length is below tol gets no reflection, and its diagonal entry is
        // taken as 0.
        if (s >= tol) {
            const double f = at(ab, n, i, i);
            // The root is given the sign opposite to f, so f - g adds magnitudes instead of
            // cancelling them.
            g = f < 0 ? std::sqrt(s) : -std::sqrt(s);
            const double h = f * g - s;
            at(ab, n, i, i) = f - g;
            for (int j = l; j < n; ++j) {
                double dot = 0;
                for (int k = i; k < n; ++k)
                    dot += at(ab, n, k, i) * at(ab, n, k, j);
                const double factor = dot / h;
                for (int k = i; k < n; ++k)
                    at(ab, n, k, j) += factor * at(ab, n, k, i);
            }
        }
        q[i] = g;
        s = 0;
        for (int j = l; j < n; ++j)
            s += at(ab, n, i, j) * at(ab, n, i, j);
        g = 0;
        if (l < n && s >= tol) {
            const double f = at(ab, n, i, l);
            g = f < 0 ? std::sqrt(s) : -std::sqrt(s);
            const double h = f * g - s;
            at(ab, n, i, l) = f - g;
            for (int j = l; j < n; ++j)
                e[j] = at(ab, n, i, j) / h;
            for (int j = l; j < n; ++j) {
                double dot = 0;
                for (int k = l; k < n; ++k)
                    dot += at(ab, n, j, k) * at(ab, n, i, k);
                for (int k = l; k < n; ++k)
                    at(ab, n, j, k) += dot * e[k];
            }
        }
        scale = std::max(scale, std::abs(q[i]) + std::abs(e[i]));
    }

    // Accumulate the right-hand transformations, last first. Row i still
    // holds the Householder vector of step i; column i is free to use.
    for (int i = n - 1; i >= 0; --i) {
        const int l = i + 1;
        if (l < n) {
            if (g != 0) {
                const double h = at(ab, n, i, l) * g;
                for (int j = l; j < n; ++j)
                    at(ab, n, j, i) = at(ab, n, i, j) / h;
                for (int j = l; j < n; ++j) {
                    double dot = 0;
                    for (int k = l; k < n; ++k)
                        dot += at(ab, n, i, k) * at(ab, n, k, j);
                    for (int k = l; k < n; ++k)
                        at(ab, n, k, j) += dot * at(ab, n, k, i);
                }
            }
            for (int j = l; j < n; ++j)
                at(ab, n, i, j) = at(ab, n, j, i) = 0;
        }
        at(ab, n, i, i) = 1;
        // e[i] holds the g that step i - 1's right-hand reflection produced, which the next
        // iteration, i - 1, needs as its h factor.
        g = e[i];
    }
    return scale;
}

// Applies the plane rotation (c, s) to columns a and b of the n x n matrix v.
void rotateColumns(int n, double* v, int a, int b, double c, double s)
{
    double* ca = v + size_t(a) * size_t(n);
    double* cb = v + size_t(b) * size_t(n);
    for (int j = 0; j < n; ++j) {
        const double x = ca[j], z = cb[j];
        ca[j] = x * c + z * s;
        cb[j] = z * c - x * s;
    }
}

} // namespace

void minfit(int n, double tol, double* ab, double* q, double* e, int maxIterations)
{
    // The negligibility threshold is relative: the machine epsilon times the largest |q| + |e| of
    // the bidiagonal form.
    const double eps = std::ldexp(1.0, -52) * bidiagonalise(n, tol, ab, q, e);

    // Diagonalise the bidiagonal form by implicitly shifted QR steps.
    for (int k = n - 1; k >= 0; --k) {
        for (int iterations = 0;; ++iterations) {
            // Find l, the start of the unreduced block that ends at k.
            int l = k;
            bool cancel = false;
            for (; l >= 0; --l) {
                // e[0] is set to 0 by the reduction and by every QR step that starts at 0, so the
                // search stops at l = 0 before it could read q[-1].
                if (std::abs(e[l]) <= eps)
                    break;
                if (std::abs(q[l - 1]) <= eps) {
                    cancel = true;
                    break;
                }
            }
            if (cancel) {
                // q[l-1] is negligible: chase e[l] out with rotations.
                double c = 0, s = 1;
                for (int i = l; i <= k; ++i) {
                    const double f = s * e[i];
                    e[i] *= c;
                    if (std::abs(f) <= eps)
                        break;
                    const double g = q[i];
                    const double h = std::hypot(f, g);
                    q[i] = h;
                    c = g / h;
                    s = -f / h;
                }
            }
            double z = q[k];
            // e[k] is negligible, so q[k] is a singular value. A negative one is made positive by
            // negating column k of the vectors, which leaves the decomposition valid.
            if (l == k) {
                if (z < 0) {
                    q[k] = -z;
                    double* col = ab + size_t(k) * size_t(n);
                    for (int j = 0; j < n; ++j)
                        col[j] = -col[j];
                }
                break;
            }
            // The iteration limit comes from PraxisOptions::minfitIterations and applies to each
            // singular value separately.
            if (iterations >= maxIterations)
                throw PraxisError("MINFIT: the QR algorithm failed to converge");

            // Shift from the bottom 2 x 2 minor.
            double x = q[l];
            double y = q[k - 1];
            double g = e[k - 1];
            double h = e[k];
            // The shift is taken from the bottom 2 x 2 block, so the QR step converges fast toward
            // q[k].
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
            g = std::hypot(f, 1.0);
            f = ((x - z) * (x + z) + h * (y / (f < 0 ? f - g : f + g) - h)) / x;

            // One QR step from l to k.
            double c = 1, s = 1;
            for (int i = l + 1; i <= k; ++i) {
                g = e[i];
                y = q[i];
                h = s * g;
                g *= c;
                z = std::hypot(f, h);
                e[i - 1] = z;
                c = z != 0 ? f / z : 1;
                s = z != 0 ? h / z : 0;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y *= c;
                // Each right-hand rotation is also applied to columns i - 1 and i of ab, which
                // therefore keeps accumulating the right singular vectors.
                rotateColumns(n, ab, i - 1, i, c, s);
                z = std::hypot(f, h);
                q[i - 1] = z;
                if (z != 0) {
                    c = f / z;
                    s = h / z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
            }
            e[l] = 0;
            e[k] = f;
            q[k] = x;
            if (!std::isfinite(x) || !std::isfinite(f))
                throw PraxisError("MINFIT: the decomposition produced a non-finite value");
        }
    }
}

void sortSingularValues(int n, double* d, double* v)
{
    // Selection sort into descending order. Each swap of two values swaps the same two columns of
    // v, so each vector stays with its value.
    for (int i = 0; i < n - 1; ++i) {
        int best = i;
        for (int j = i + 1; j < n; ++j)
            if (d[j] > d[best])
                best = j;
        if (best == i)
            continue;
        std::swap(d[i], d[best]);
        std::swap_ranges(v + size_t(i) * size_t(n), v + size_t(i + 1) * size_t(n),
                         v + size_t(best) * size_t(n));
    }
}

} // namespace praxis_detail

namespace {

using praxis_detail::at;

double euclideanNorm(const std::vector<double>& v)
{
    double s = 0;
    for (double a : v)
        s += a * a;
    return std::sqrt(s);
}

void transposeSquare(int n, double* m)
{
    // Swaps each element below the diagonal with its mirror, transposing the matrix in place.
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j)
            std::swap(at(m, n, i, j), at(m, n, j, i));
}

// One call of the procedure: every quantity the published method keeps
// between its pieces, and the pieces as members.
class PrincipalAxisSearch
{
public:
    PrincipalAxisSearch(int n, double* x, void* data, void* context, PraxisFunction f,
                        const PraxisOptions& options)
        : m_n(n), m_x(x), m_data(data), m_context(context), m_f(f), m_options(options)
        , m_v(size_t(n) * size_t(n), 0.0), m_d(n, 0.0), m_y(n, 0.0), m_z(n, 0.0)
        , m_q0(x, x + n), m_q1(x, x + n), m_trial(n, 0.0), m_e(n, 0.0)
    {
    }

    // Minimises from m_x in place and returns the value at the final point.
    double run(double t0, double h0, int prin);
    const PraxisStats& stats() const { return m_stats; }

private:
    static constexpr double kEpsilon = 2.220446049250313e-16; // 2^-52
    static constexpr double kSmall = kEpsilon * kEpsilon;
    static constexpr double kVerySmall = kSmall * kSmall;
    static constexpr double kLarge = 1.0 / kSmall;
    static constexpr double kVeryLarge = 1.0 / kVerySmall;
    static constexpr double kLdFactor = 0.01;
    static constexpr int kStopAfter = 1; // ktm

    double evaluate(const double* point);
    double lineValue(int j, double step);
    void lineSearch(int j, int iterations, double& d2, double& x1, double& f1, bool f1Known);
    void quadExtrapolate();
    void moveAlong(int j, double step);
    void newDirections();
    bool innerStep(int k, bool& illc, int prin);
    void print(int prin) const;

    double* column(int j) { return m_v.data() + size_t(j) * size_t(m_n); }

    const int m_n;
    double* m_x;
    void* m_data;
    void* m_context;
    PraxisFunction m_f;
    PraxisOptions m_options;

    std::vector<double> m_v; // search directions, column-major
    std::vector<double> m_d; // second-difference estimates along them
    // m_y holds the start of an inner step and then its move. m_z holds the random step. m_q0 and
    // m_q1 are earlier main-loop points for extrapolation, m_trial is scratch for trial points,
    // and m_e is the superdiagonal scratch for minfit.
    std::vector<double> m_y, m_z, m_q0, m_q1, m_trial, m_e;

    // sqrt(eps) and eps^(1/4), the relative tolerances that bound steps and the stop test.
    double m_m2 = std::sqrt(kEpsilon);
    double m_m4 = std::sqrt(m_m2);
    // m_t is the absolute tolerance, m_h the largest step, m_ldt the length of recent moves, and
    // m_dmin the smallest curvature, floored at kSmall.
    double m_t = 0, m_t2 = 0, m_h = 0, m_ldt = 0, m_dmin = kSmall;
    double m_fx = 0, m_qf1 = 0, m_qd0 = 0, m_qd1 = 0, m_qa = 0, m_qb = 0, m_qc = 0;
    int m_kt = 0;
    // A fixed seed gives every call with the same inputs the same random steps.
    long m_seed = 123456789;
    PraxisStats m_stats;
};

double PrincipalAxisSearch::evaluate(const double* point)
{
    // The limit is checked before counting, so exactly maxEvaluations evaluations run before the
    // throw. A limit of 0 or less means no limit.
    if (m_options.maxEvaluations > 0 && m_stats.evaluations >= m_options.maxEvaluations)
        throw PraxisError("stopped after " + std::to_string(m_stats.evaluations)
                          + " function evaluations without converging");
    ++m_stats.evaluations;
    const auto start = std::chrono::steady_clock::now();
    const double value = m_f(point, m_n, m_data, m_context);
    m_stats.evaluationSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return value;
}

// f at step along direction j from x, or for j < 0 at parameter step of
// the parabola through q0, x and q1. x itself is never touched.
double PrincipalAxisSearch::lineValue(int j, double step)
{
    if (j >= 0) {
        const double* dir = column(j);
        for (int i = 0; i < m_n; ++i)
            m_trial[i] = m_x[i] + step * dir[i];
    } else {
        // Lagrange weights for the parabola through q0 at -qd0, x at 0 and q1 at qd1. At step 0
        // they are (0, 1, 0) and give x; at qd1 they are (0, 0, 1) and give q1.
        m_qa = step * (step - m_qd1) / (m_qd0 * (m_qd0 + m_qd1));
        m_qb = (step + m_qd0) * (m_qd1 - step) / (m_qd0 * m_qd1);
        m_qc = step * (step + m_qd0) / (m_qd1 * (m_qd0 + m_qd1));
        for (int i = 0; i < m_n; ++i)
            m_trial[i] = (m_qa * m_q0[i] + m_qb * m_x[i]) + m_qc * m_q1[i];
    }
    return evaluate(m_trial.data());
}

void PrincipalAxisSearch::moveAlong(int j, double step)
{
    const double* dir = column(j);
    for (int i = 0; i < m_n; ++i)
        m_x[i] += step * dir[i];
}

// Parabolic line search along direction j (or the extrapolation curve for
// j < 0). d2 is the second-difference estimate along it, x1 the step tried
// (and found), f1 the value there when f1Known.
void PrincipalAxisSearch::lineSearch(int j, int iterations, double& d2, double& x1, double& f1,
                                     bool f1Known)
{
    const double knownF1 = f1, knownX1 = x1;
    const double f0 = m_fx;
    double xm = 0, fm = m_fx;
    bool noCurvature = d2 < kEpsilon;

    // The first step: bounded by the tolerance, the curvature and 0.01 h.
    double xNorm = 0;
    for (int i = 0; i < m_n; ++i)
        xNorm += m_x[i] * m_x[i];
    xNorm = std::sqrt(xNorm);
    const double curvature = noCurvature ? m_dmin : d2;
    // The first trial step grows with sqrt(|f| / curvature) and with the recent move length. With
    // no curvature known yet, it is also held to m4 * |x| + t.
    double bound = m_m4 * std::sqrt(std::abs(m_fx) / curvature + xNorm * m_ldt) + m_m2 * m_ldt;
    const double flatBound = m_m4 * xNorm + m_t;
    if (noCurvature && bound > flatBound)
        bound = flatBound;
    // The step is at least kSmall and at most a hundredth of the largest step h.
    bound = std::min(std::max(bound, kSmall), 0.01 * m_h);

    if (f1Known && f1 <= fm) {
        xm = x1;
        fm = f1;
    }
    // A caller's known point is used as the first trial only if it lies at least as far out as the
    // bound.
    if (!f1Known || std::abs(x1) < bound) {
        x1 = x1 < 0 ? -bound : bound;
        f1 = lineValue(j, x1);
    }
    if (f1 <= fm) {
        xm = x1;
        fm = f1;
    }

    double x2 = 0, f2 = 0;
    int k = 0;
    for (;;) {
        if (noCurvature) {
            // A second trial point gives the second difference.
            x2 = f0 < f1 ? -x1 : 2 * x1;
            f2 = lineValue(j, x2);
            if (f2 <= fm) {
                xm = x2;
                fm = f2;
            }
            // The quadratic coefficient of the parabola through (0, f0), (x1, f1) and (x2, f2), so
            // f is modelled as f0 + d1 x + d2 x^2.
            d2 = (x2 * (f1 - f0) - x1 * (f2 - f0)) / ((x1 * x2) * (x1 - x2));
        }
        // First derivative at 0, then the predicted minimum within h.
        const double d1 = (f1 - f0) / x1 - x1 * d2;
        // Set so that a retry measures the second difference afresh from a new second point.
        noCurvature = true;
        if (d2 <= kSmall)
            x2 = d1 < 0 ? m_h : -m_h;
        else
            x2 = -0.5 * d1 / d2;
        x2 = std::max(-m_h, std::min(m_h, x2));

        bool retry = false;
        for (;;) {
            f2 = lineValue(j, x2);
            // The predicted point is accepted once it is no worse than f0 or the allowed number of
            // halvings is used up.
            if (k >= iterations || f2 <= f0)
                break;
            ++k;
            // The first step went uphill and the prediction lies on the same side, so the model is
            // wrong. The whole estimate is redone instead of halving.
            if (f0 < f1 && x1 * x2 > 0) {
                retry = true;
                break;
            }
            x2 *= 0.5;
        }
        if (!retry)
            break;
    }

    ++m_stats.lineSearches;
    // If the last trial is worse than the best point seen, the best point is used.
    if (f2 <= fm)
        fm = f2;
    else
        x2 = xm;
    // The second difference is refitted through 0, x1 and the chosen point. The floor below keeps
    // it positive for the square roots in newDirections.
    if (std::abs(x2 * (x2 - x1)) > kSmall)
        d2 = (x2 * (f1 - f0) - x1 * (fm - f0)) / ((x1 * x2) * (x1 - x2));
    else if (k > 0)
        d2 = 0;
    if (d2 <= kSmall)
        d2 = kSmall;

    x1 = x2;
    m_fx = fm;
    if (knownF1 < m_fx) {
        m_fx = knownF1;
        x1 = knownX1;
    }
    // A search along the extrapolation parabola (j < 0) leaves x alone; quadExtrapolate builds the
    // point from the weights.
    if (j >= 0)
        moveAlong(j, x1);
}

// Searches along the parabola through the last three main-loop points when
// the search looks like a curved valley.
void PrincipalAxisSearch::quadExtrapolate()
{
    // x returns to the previous main-loop point and q1 takes the current one, with their values
    // swapped the same way. This centres lineValue's parabola on the previous point, with q0 at
    // -qd0 and q1 at qd1.
    std::swap(m_fx, m_qf1);
    m_qd1 = 0;
    for (int i = 0; i < m_n; ++i) {
        const double current = m_x[i], previous = m_q1[i];
        m_x[i] = previous;
        m_q1[i] = current;
        m_qd1 += (current - previous) * (current - previous);
    }
    m_qd1 = std::sqrt(m_qd1);
    double l = m_qd1;
    double s = 0;
    // Extrapolation waits until 3 n^2 line searches have run. It also needs two nonzero moves, and
    // qd0 is 0 until one call has measured one.
    if (m_qd0 > 0 && m_qd1 > 0 && m_stats.lineSearches >= 3LL * m_n * m_n) {
        double value = m_qf1;
        // The known point is the current one, at parameter qd1 with its value. Passing s = 0 makes
        // the search estimate the second difference afresh.
        lineSearch(-1, 2, s, l, value, true);
        m_qa = l * (l - m_qd1) / (m_qd0 * (m_qd0 + m_qd1));
        m_qb = (l + m_qd0) * (m_qd1 - l) / (m_qd0 * m_qd1);
        m_qc = l * (l + m_qd0) / (m_qd1 * (m_qd0 + m_qd1));
    } else {
        // The weights (0, 0, 1) put x back on q1, the current point, with its own value.
        m_fx = m_qf1;
        m_qa = m_qb = 0;
        m_qc = 1;
    }
    m_qd0 = m_qd1;
    for (int i = 0; i < m_n; ++i) {
        const double older = m_q0[i];
        m_q0[i] = m_x[i];
        m_x[i] = (m_qa * older + m_qb * m_x[i]) + m_qc * m_q1[i];
    }
}

// Replaces the directions by the principal axes of the quadratic form that
// the second differences describe.
void PrincipalAxisSearch::newDirections()
{
    double dn = 0;
    for (int i = 0; i < m_n; ++i) {
        // The line searches of each main loop floor every d at kSmall, so this is the finite 1 /
        // sqrt(d), the scale of a unit change along that direction.
        m_d[i] = 1.0 / std::sqrt(m_d[i]);
        dn = std::max(dn, m_d[i]);
    }
    for (int j = 0; j < m_n; ++j) {
        const double s = m_d[j] / dn;
        double* col = column(j);
        for (int i = 0; i < m_n; ++i)
            col[i] *= s;
    }
    // minfit overwrites its matrix with the right singular vectors, so the scaled directions are
    // passed in as rows.
    transposeSquare(m_n, m_v.data());
    const auto start = std::chrono::steady_clock::now();
    praxis_detail::minfit(m_n, kVerySmall, m_v.data(), m_d.data(), m_e.data(),
                          m_options.minfitIterations);
    m_stats.decompositionSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int i = 0; i < m_n; ++i) {
        // Each singular value becomes a second-difference estimate, 1 / (dn * value)^2. Values
        // beyond kLarge or below kSmall are clamped to kVerySmall and kVeryLarge.
        const double s = dn * m_d[i];
        if (s > kLarge)
            m_d[i] = kVerySmall;
        else if (s < kSmall)
            m_d[i] = kVeryLarge;
        else
            m_d[i] = 1.0 / (s * s);
    }
    // Sorting puts the largest second difference first, which the main loop searches on its own,
    // and leaves the smallest last for m_dmin.
    praxis_detail::sortSingularValues(m_n, m_d.data(), m_v.data());
    m_dmin = std::max(m_d[m_n - 1], kSmall);
}

// Inner step k (1-based as published): returns true when the stop test ends
// the search.
bool PrincipalAxisSearch::innerStep(int k, bool& illc, int prin)
{
    ++m_stats.innerSteps;
    const int kk = k - 1; // index of direction k
    std::copy(m_x, m_x + m_n, m_y.begin());
    const double sf = m_fx;
    // Once an inner step has moved too little (kt > 0), every later step starts with a random
    // move.
    if (m_kt > 0)
        illc = true;

    int kl = kk;
    for (;;) {
        kl = kk;
        double df = 0;
        if (illc) {
            // A random step, to get out of resolution valleys.
            for (int j = 0; j < m_n; ++j) {
                // The random offsets are uniform in +-(0.1 ldt + t2 * 10^kt) / 2, growing tenfold
                // with each consecutive short step.
                const double s = (0.1 * m_ldt + m_t2 * std::pow(10.0, m_kt))
                                 * (praxis_detail::uniformRandom(m_seed) - 0.5);
                m_z[j] = s;
                moveAlong(j, s);
            }
            m_fx = evaluate(m_x);
        }
        for (int j = kk; j < m_n; ++j) {
            const double before = m_fx;
            double s = 0, value = m_fx;
            lineSearch(j, 2, m_d[j], s, value, false);
            // After a random step, the gain is the predicted drop d (s + z)^2 rather than the
            // measured one. The direction with the largest gain becomes kl, the one to drop.
            const double gain = illc ? m_d[j] * (s + m_z[j]) * (s + m_z[j]) : before - m_fx;
            if (gain >= df) {
                df = gain;
                kl = j;
            }
        }
        // A round of searches that gains less than 100 eps |f| is repeated once with a random
        // step.
        if (illc || df >= std::abs(100 * kEpsilon * m_fx))
            break;
        illc = true;
    }

    for (int j = 0; j < kk; ++j) {
        double s = 0, value = m_fx;
        lineSearch(j, 2, m_d[j], s, value, false);
    }

    // x goes back to the step's start while m_y keeps the whole move and f1 its best value, ready
    // for a search along that move.
    const double f1 = m_fx;
    m_fx = sf;
    double lds = 0;
    for (int i = 0; i < m_n; ++i) {
        const double moved = m_x[i] - m_y[i];
        m_x[i] = m_y[i];
        m_y[i] = moved;
        lds += moved * moved;
    }
    lds = std::sqrt(lds);
    if (lds > kSmall) {
        // Drop direction kl and put the normalised move in place kk.
        for (int i = kl - 1; i >= kk; --i) {
            std::copy(column(i), column(i) + m_n, column(i + 1));
            m_d[i + 1] = m_d[i];
        }
        m_d[kk] = 0;
        double* col = column(kk);
        for (int i = 0; i < m_n; ++i)
            col[i] = m_y[i] / lds;
        double value = f1;
        // The full move of length lds, with value f1, is the known point. Up to 4 halvings are
        // allowed, one more pair than elsewhere.
        lineSearch(kk, 4, m_d[kk], lds, value, true);
        // The direction is flipped when needed so that its step is positive, since ldt takes lds
        // as a length.
        if (lds <= 0) {
            lds = -lds;
            for (int i = 0; i < m_n; ++i)
                col[i] = -col[i];
        }
    }

    // ldt decays a hundredfold per step unless the latest move is longer.
    m_ldt = std::max(kLdFactor * m_ldt, lds);
    print(prin);
    double xNorm = 0;
    for (int i = 0; i < m_n; ++i)
        xNorm += m_x[i] * m_x[i];
    m_t2 = m_m2 * std::sqrt(xNorm) + m_t;
    if (m_ldt > 0.5 * m_t2)
        m_kt = 0;
    else
        ++m_kt;
    // With kStopAfter 1, the search ends after two consecutive inner steps whose recent moves stay
    // within half of t2.
    return m_kt > kStopAfter;
}

void PrincipalAxisSearch::print(int prin) const
{
    if (prin <= 0)
        return;
    std::fprintf(stderr, "praxis: %lld evaluations, %lld line searches, f = %.12g\n",
                 m_stats.evaluations, m_stats.lineSearches, m_fx);
}

double PrincipalAxisSearch::run(double t0, double h0, int prin)
{
    // t is never zero, and h is at least 100 t. Both take their defaults from t0 and h0.
    m_t = kSmall + std::abs(t0);
    m_t2 = m_t;
    m_h = std::max(h0, 100 * m_t);
    m_ldt = m_h;
    for (int i = 0; i < m_n; ++i)
        at(m_v.data(), m_n, i, i) = 1;
    m_fx = evaluate(m_x);
    m_qf1 = m_fx;
    bool illc = false;

    for (;;) {
        ++m_stats.mainLoops;
        // If the second difference along the first direction changes by more than 10 %, the others
        // are cleared so that their searches measure them again.
        const double sf = m_d[0];
        m_d[0] = 0;
        double s = 0, value = m_fx;
        lineSearch(0, 2, m_d[0], s, value, false);
        if (s <= 0) {
            double* col = column(0);
            for (int i = 0; i < m_n; ++i)
                col[i] = -col[i];
        }
        if (sf <= 0.9 * m_d[0] || m_d[0] <= 0.9 * sf)
            std::fill(m_d.begin() + 1, m_d.end(), 0.0);

        // The inner steps run for k = 2 to n, so an n of 2 gives one per main loop.
        for (int k = 2; k <= m_n; ++k)
            if (innerStep(k, illc, prin))
                return m_fx;

        quadExtrapolate();
        newDirections();
        // The problem counts as ill-conditioned when the largest second difference exceeds the
        // smallest by more than 1 / sqrt(eps), about 6.7e7.
        illc = m_m2 * m_d[0] > m_dmin;
    }
}

} // namespace

double praxis(double t0, double h0, int n, int prin, double* x, void* data, void* context,
              PraxisFunction f, const PraxisOptions& options, PraxisStats* stats)
{
    // The method needs at least two unknowns.
    if (n < 2)
        throw PraxisError("praxis needs at least two unknowns");
    PrincipalAxisSearch search(n, x, data, context, f, options);
    try {
        const double result = search.run(t0, h0, prin);
        if (stats)
            *stats = search.stats();
        return result;
    } catch (...) {
        // On a throw the statistics are still copied out, so a failed fit reports what it spent
        // before the exception is rethrown.
        if (stats)
            *stats = search.stats();
        throw;
    }
}

} // namespace dewarp
