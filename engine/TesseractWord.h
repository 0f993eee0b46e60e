#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One recognised word. The box is in the pixels of the recognised (working)
// image; the text is UTF-8 exactly as Tesseract returned it.
struct TesseractWord
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    float confidence = 0.0f; // 0 to 100
    std::string text;
};

// One line segment: a run of words on one visual line, split off at a wide
// horizontal gap. Several segments of one visual line share the line number,
// which counts from 0 within one block. Made on demand, never stored.
struct TesseractLine
{
    int32_t lineNo = 0;
    std::vector<TesseractWord> words;
};
