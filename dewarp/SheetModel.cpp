/*
 * Builds and scores a bent-sheet page model for the dewarp fit. keypointsFromSamples turns the
 * sampled text lines into a page frame aligned with the text and per-sample offsets.
 * defaultSheetParams turns those into a starting parameter vector by fitting a flat rectangle to
 * the frame corners. destinationPoints lists the image targets in the same order that sheetError
 * walks the parameters, so the two must change together. sheetError and cornerError are minimiser
 * callbacks: data carries the target points and context carries the SheetParams layout.
 */
#include "SheetModel.h"

#include "DewarpSettings.h"

#include <cmath>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace dewarp {

namespace {

using S = DewarpSettings;

// Height of the sheet above the flat page at x: a cubic that is 0 at x = 0
// and x = 1 with slope alpha at 0 and beta at 1.
double sheetHeight(double x, double alpha, double beta)
{
    return (((alpha + beta) * x + (-2 * alpha - beta)) * x + alpha) * x + 0.0;
}

// The same projection as cv::projectPoints without distortion, for the
// error functions the minimiser calls thousands of times: no allocation,
// the rotation matrix made once per call.
class SheetProjector
{
public:
    // Reads the two cubic slopes, the translation and the rotation from the fixed indices of the
    // parameter vector, so the pointer must reach at least past the rotation, translation and
    // cubic entries.
    explicit SheetProjector(const double* params)
        : m_alpha(params[S::cubicIndex])
        , m_beta(params[S::cubicIndex + 1])
        , m_t{params[S::tvecIndex], params[S::tvecIndex + 1], params[S::tvecIndex + 2]}
        , m_fx(cameraMatrix()(0, 0)), m_fy(cameraMatrix()(1, 1))
        , m_cx(cameraMatrix()(0, 2)), m_cy(cameraMatrix()(1, 2))
    {
        rotationFromVector(params + S::rvecIndex);
    }

    cv::Point2d project(double x, double y) const
    {
        const double z = sheetHeight(x, m_alpha, m_beta);
        const double cx = m_r[0] * x + m_r[1] * y + m_r[2] * z + m_t[0];
        const double cy = m_r[3] * x + m_r[4] * y + m_r[5] * z + m_t[1];
        double cz = m_r[6] * x + m_r[7] * y + m_r[8] * z + m_t[2];
        // A point exactly on the camera plane is left undivided instead of dividing by zero.
        cz = cz != 0 ? 1.0 / cz : 1.0;
        return {m_fx * cx * cz + m_cx, m_fy * cy * cz + m_cy};
    }

private:
    // Rodrigues' formula, as cv::Rodrigues applies it.
    void rotationFromVector(const double* r)
    {
        const double theta = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        // A near-zero rotation vector has no usable axis, so the identity is used and the division
        // by theta below is never reached.
        if (theta < DBL_EPSILON) {
            const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            std::copy(identity, identity + 9, m_r);
            return;
        }
        const double c = std::cos(theta), s = std::sin(theta), c1 = 1 - c;
        const double x = r[0] / theta, y = r[1] / theta, z = r[2] / theta;
        // Row-major 3x3 matrix, in the same order as the dot products in project() read it.
        const double m[9] = {c + c1 * x * x,     c1 * x * y - s * z, c1 * x * z + s * y,
                             c1 * x * y + s * z, c + c1 * y * y,     c1 * y * z - s * x,
                             c1 * x * z - s * y, c1 * y * z + s * x, c + c1 * z * z};
        std::copy(m, m + 9, m_r);
    }

    double m_alpha;
    double m_beta;
    double m_t[3];
    double m_fx, m_fy, m_cx, m_cy;
    double m_r[9];
};

} // namespace

const cv::Matx33d& cameraMatrix()
{
    // The principal point is at 0 because normalised coordinates put the image centre at the
    // origin.
    static const cv::Matx33d k(S::focalLength, 0, 0, 0, S::focalLength, 0, 0, 0, 1);
    return k;
}

PointList pageOutline(int cols, int rows)
{
    return {{0, 0}, {0, double(rows)}, {double(cols), double(rows)}, {double(cols), 0}};
}

KeypointData keypointsFromSamples(int cols, int rows, const PointList& outline,
                                  const std::vector<PointList>& samples)
{
    // The text direction is the average of each span's first principal axis, weighted by the chord
    // from its first to its last sample, so long lines count more than short ones.
    cv::Point2d sum(0, 0);
    double weight = 0;
    for (const PointList& points : samples) {
        const cv::Mat data(int(points.size()), 2, CV_64F, const_cast<cv::Point2d*>(points.data()));
        const cv::PCA pca(data, cv::noArray(), cv::PCA::DATA_AS_ROW, 1);
        const cv::Point2d e(pca.eigenvectors.at<double>(0, 0), pca.eigenvectors.at<double>(0, 1));
        const double w = cv::norm(points.back() - points.front());
        sum += e * w;
        weight += w;
    }
    cv::Point2d xDir = sum / weight;
    // Flipped so the x axis points rightwards; the y axis is the x axis turned a quarter turn.
    if (xDir.x < 0)
        xDir = -xDir;
    const cv::Point2d yDir(-xDir.y, xDir.x);

    std::vector<cv::Point2f> outline32(outline.begin(), outline.end());
    std::vector<cv::Point2f> hull32;
    // The hull is taken in pixels and only then normalised, so the frame below is in the same
    // units as the samples.
    cv::convexHull(outline32, hull32, false, true);
    const PointList hull = toNormalised(PointList(hull32.begin(), hull32.end()), cols, rows);
    double px0 = 0, px1 = 0, py0 = 0, py1 = 0;
    // The first hull point seeds all four extents; later points widen them. The resulting
    // rectangle is aligned with the text direction, not with the image axes.
    for (size_t i = 0; i < hull.size(); ++i) {
        const double px = hull[i].dot(xDir), py = hull[i].dot(yDir);
        px0 = i ? std::min(px0, px) : px;
        px1 = i ? std::max(px1, px) : px;
        py0 = i ? std::min(py0, py) : py;
        py1 = i ? std::max(py1, py) : py;
    }

    KeypointData keypoints;
    keypoints.corners = {px0 * xDir + py0 * yDir, px1 * xDir + py0 * yDir,
                         px1 * xDir + py1 * yDir, px0 * xDir + py1 * yDir};
    for (const PointList& points : samples) {
        double meanY = 0;
        std::vector<double> xs;
        for (const cv::Point2d& p : points) {
            meanY += p.dot(yDir);
            // Offsets are measured from the frame's left and top edges, so a sample on the frame's
            // left edge gets x offset 0.
            xs.push_back(p.dot(xDir) - px0);
        }
        keypoints.spanY.push_back(meanY / double(points.size()) - py0);
        keypoints.spanX.push_back(std::move(xs));
    }
    return keypoints;
}

cv::Point2d defaultSheetParams(const KeypointData& keypoints, SheetParams& params)
{
    const auto& c = keypoints.corners;
    // The rough page size is the length of the frame's top and left edges.
    const double width = cv::norm(c[1] - c[0]);
    const double height = cv::norm(c[3] - c[0]);
    const std::vector<cv::Point3d> flat{{0, 0, 0}, {width, 0, 0}, {width, height, 0}, {0, height, 0}};
    const std::vector<cv::Point2d> image(c.begin(), c.end());
    cv::Vec3d rvec, tvec;
    // Finds the pose that maps a flat width x height rectangle onto the frame corners. It starts
    // the fit with no bend, because both cubic slopes are set to 0.
    cv::solvePnP(flat, image, cameraMatrix(), cv::noArray(), rvec, tvec, false,
                 cv::SOLVEPNP_ITERATIVE);

    params = SheetParams();
    params.values = {rvec[0], rvec[1], rvec[2], tvec[0], tvec[1], tvec[2], 0.0, 0.0};
    // The order is every span's y offset, then every span's x offsets in span order. sheetError
    // reads the vector in this same order.
    params.values.insert(params.values.end(), keypoints.spanY.begin(), keypoints.spanY.end());
    for (const std::vector<double>& xs : keypoints.spanX) {
        params.values.insert(params.values.end(), xs.begin(), xs.end());
        params.spanCounts.push_back(int(xs.size()));
        params.npts += int(xs.size());
    }
    params.nspans = int(keypoints.spanY.size());
    params.nparams = params.rvecCount + params.tvecCount + params.cubicCount + params.nspans
                     + params.npts;
    return {width, height};
}

PointList destinationPoints(const KeypointData& keypoints, const std::vector<PointList>& samples)
{
    // The first target is the frame's top-left corner, matched with the sheet origin in
    // sheetError.
    PointList points{keypoints.corners[0]};
    for (const PointList& span : samples)
        points.insert(points.end(), span.begin(), span.end());
    return points;
}

PointList projectSheetPoints(const std::vector<double>& xs, const std::vector<double>& ys,
                             const double* params)
{
    const double alpha = params[S::cubicIndex], beta = params[S::cubicIndex + 1];
    std::vector<cv::Point3d> sheet(xs.size());
    for (size_t i = 0; i < xs.size(); ++i)
        sheet[i] = cv::Point3d(xs[i], ys[i], sheetHeight(xs[i], alpha, beta));
    PointList image;
    // Returns early so that projectPoints is never handed an empty point set.
    if (sheet.empty())
        return image;
    const cv::Vec3d rvec(params + S::rvecIndex), tvec(params + S::tvecIndex);
    cv::projectPoints(sheet, rvec, tvec, cameraMatrix(), cv::noArray(), image);
    return image;
}

double sheetError(const double* params, int /*n*/, void* data, void* context)
{
    const PointList& targets = *static_cast<const PointList*>(data);
    const SheetParams& layout = *static_cast<const SheetParams*>(context);
    const SheetProjector projector(params);
    const double* ys = params + S::spanIndex;
    const double* xs = ys + layout.nspans;

    const cv::Point2d d0 = projector.project(0, 0) - targets[0];
    double error = d0.dot(d0);
    // targets[0] is the corner, so sample k sits at targets[k] but at xs[k - 1].
    size_t k = 1;
    for (int s = 0; s < layout.nspans; ++s) {
        for (int i = 0; i < layout.spanCounts[s]; ++i, ++k) {
            const cv::Point2d d = projector.project(xs[k - 1], ys[s]) - targets[k];
            error += d.dot(d);
        }
    }
    return error;
}

double cornerError(const double* size, int /*n*/, void* data, void* context)
{
    const PointList& targets = *static_cast<const PointList*>(data);
    const SheetParams& layout = *static_cast<const SheetParams*>(context);
    // The projector is built from layout.values, not from size. Only the sheet point varies, so
    // the minimiser searches for the width and height whose far corner lands on the one target.
    const cv::Point2d d = SheetProjector(layout.values.data()).project(size[0], size[1]) - targets[0];
    return d.dot(d);
}

} // namespace dewarp
