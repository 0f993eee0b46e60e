#pragma once

#include <stdexcept>

// Brent's principal-axis method (PRAXIS): minimises a function of n >= 2
// unknowns without derivatives. Deterministic: the random steps come from a
// generator seeded anew in every call, and all state lives in the call.

namespace dewarp {

using PraxisFunction = double (*)(const double* x, int n, void* data, void* context);

// Limits a caller can put on one call. The defaults are the published
// procedure's: no limit on evaluations, 30 QR iterations per singular value.
struct PraxisOptions
{
    long long maxEvaluations = 0; // 0: unlimited
    int minfitIterations = 30;    // QR iterations allowed per singular value
};

// What one call did, for tests and the benchmark.
struct PraxisStats
{
    long long evaluations = 0;
    long long lineSearches = 0;
    int mainLoops = 0;
    int innerSteps = 0;
    double evaluationSeconds = 0;    // time spent inside f
    double decompositionSeconds = 0; // time spent in the decompositions
};

// Raised when the search cannot go on: the decomposition of the direction
// matrix did not converge, or the evaluation limit was reached. x then holds
// the best point found so far.
class PraxisError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Minimises f from x (updated in place to the best point found) and returns
// f there. t0 is the tolerance, h0 the largest expected step, prin the print
// level (0 prints nothing; higher levels print progress to stderr). data
// and context are handed to f unchanged.
double praxis(double t0, double h0, int n, int prin, double* x, void* data, void* context,
              PraxisFunction f, const PraxisOptions& options = {}, PraxisStats* stats = nullptr);

// The published companion pieces, exposed for tests.
namespace praxis_detail {

// Park-Miller minimal standard generator; returns a value in (0, 1).
double uniformRandom(long& seed);

// Singular value decomposition of the n x n column-major matrix ab:
// ab becomes the right singular vectors (as columns), q the singular values.
// Throws PraxisError when one value needs more than maxIterations QR steps.
void minfit(int n, double tol, double* ab, double* q, double* e, int maxIterations);

// Sorts d decreasingly, moving the columns of the column-major v with it.
void sortSingularValues(int n, double* d, double* v);

} // namespace praxis_detail

} // namespace dewarp
