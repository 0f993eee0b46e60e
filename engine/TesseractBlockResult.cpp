#include "TesseractBlockResult.h"

#include "TesseractHtml.h"

// The segmentation works in integers with division truncating toward zero.
// Intermediate values are 64-bit so that boxes from a damaged project file
// cannot overflow; for every box a page can have, the results are those of
// 32-bit arithmetic.
void TesseractBlockResult::appendLines(std::vector<TesseractLine>& lines, int32_t gapFactor) const
{
    TesseractLine current;
    int32_t lineNo = 0;
    int64_t runningHeight = 0; // H
    int64_t prevRight = 0;     // R
    int64_t prevCenterY = 0;   // Y
    int64_t prevLeft = 0;      // the previous word's left edge

    auto flush = [&]() {
        if (!current.words.empty()) {
            current.lineNo = lineNo;
            lines.push_back(std::move(current));
            current = TesseractLine();
        }
    };

    for (const TesseractWord& word : words) {
        if (word.text.empty())
            continue;
        const int64_t centerY = (int64_t(word.top) + word.bottom) / 2;
        if (prevRight != 0 && prevCenterY != 0) {
            // More than one line height below the previous word, or back to
            // the left by more than a line height (on a skewed page the next
            // line can start as high as the previous one ended): a new line.
            const bool below = runningHeight < centerY - prevCenterY;
            const bool wrapsBack = prevLeft - word.left > runningHeight;
            if (below || wrapsBack) {
                flush();
                ++lineNo;
                current.words.push_back(word);
                runningHeight = 0;
            } else if (int64_t(word.left) - prevRight < int64_t(gapFactor) * runningHeight) {
                current.words.push_back(word);
            } else {
                // A wide gap on the same line: a new segment, same line number.
                flush();
                current.words.push_back(word);
            }
        } else {
            current.words.push_back(word);
        }
        const int64_t height = int64_t(word.bottom) - word.top;
        runningHeight = runningHeight == 0 ? height : (runningHeight + height) / 2;
        prevRight = word.right;
        prevCenterY = centerY;
        prevLeft = word.left;
    }
    flush();
}

std::string TesseractBlockResult::toHtml(const LineRenderer& renderer, int32_t gapFactor) const
{
    std::vector<TesseractLine> lines;
    appendLines(lines, gapFactor);

    std::string out;
    int32_t currentLine = 0;
    for (const TesseractLine& line : lines) {
        if (line.lineNo != currentLine && !out.empty()) {
            out += "<br/>";
            currentLine = line.lineNo;
        }
        const std::string rendered = renderer ? renderer(line) : renderLineHtml(line);
        if (!out.empty() && !rendered.empty())
            out += "&nbsp;";
        out += rendered;
    }
    return out;
}
