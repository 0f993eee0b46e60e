#include "TesseractOcr.h"

#include "EngineLog.h"
#include "ReadingOrder.h"
#include "RecognitionCancel.h"
#include "TesseractBlockResult.h"

#include <stdexcept>
#include <string>

#include <sys/stat.h>

#include <tesseract/ocrclass.h>

#include <QFile>

namespace {

// What the engine kept by a thread was loaded from: the data folder, the
// language string and, per language, the data file's size and modification
// time, so that a language file replaced on disk is loaded again.
std::string engineKey(const char* tdataPath, const char* langs)
{
    std::string key = std::string(tdataPath ? tdataPath : "") + '\n' + (langs ? langs : "");
    std::string folder = tdataPath ? tdataPath : "";
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::string list = langs ? langs : "";
    size_t start = 0;
    while (start <= list.size()) {
        const size_t end = std::min(list.find('+', start), list.size());
        const std::string file = folder + list.substr(start, end - start) + ".traineddata";
        struct stat info {};
        if (::stat(file.c_str(), &info) == 0)
            key += '\n' + std::to_string(info.st_size) + ':' + std::to_string(info.st_mtim.tv_sec) + '.'
                   + std::to_string(info.st_mtim.tv_nsec);
        start = end + 1;
    }
    return key;
}

// The recognition engine a thread keeps between pages. Loading the language
// data costs about a fifth of a page's recognition; an engine emptied with
// Clear() reads the next page as a fresh one does (it keeps no state of the
// pages it read), so each thread of the image list keeps one. Engines share
// nothing between threads.
struct KeptEngine
{
    TessBaseApiPtr engine;
    std::string key;
};

KeptEngine& keptEngine()
{
    thread_local KeptEngine kept;
    return kept;
}

} // namespace

TessEngineLoan::TessEngineLoan(const char* tdataPath, const char* langs)
{
    KeptEngine& kept = keptEngine();
    const std::string key = engineKey(tdataPath, langs);
    if (kept.engine && kept.key == key) {
        m_engine = std::move(kept.engine);
    } else {
        kept.engine.reset();
        m_engine = initTessEngine(tdataPath, langs);
    }
    m_key = key;
}

TessEngineLoan::~TessEngineLoan()
{
    if (!m_engine || !m_giveBack)
        return;
    try {
        m_engine->Clear();
        KeptEngine& kept = keptEngine();
        kept.engine = std::move(m_engine);
        kept.key = std::move(m_key);
    } catch (...) {
    }
}

TessBaseApiPtr initTessEngine(const char* tdataPath, const char* langs)
{
    TessBaseApiPtr engine(new tesseract::TessBaseAPI());
    // Engine mode 3 is OEM_DEFAULT; no configuration files, no variables.
    if (engine->Init(tdataPath, langs, tesseract::OEM_DEFAULT, nullptr, 0, nullptr, nullptr, false) < 0)
        throw std::runtime_error("TessBaseAPI init failed.");
    return engine;
}

void tesseract_collectwords(tesseract::TessBaseAPI& engine, std::vector<TesseractWord>& words)
{
    try {
        // The monitor asks the thread's cancel flag while Tesseract works,
        // so a long page stops within a moment of a Cancel.
        // Tesseract asks its monitor only once the page's layout is found,
        // which on a noisy page is a long while: a flag raised before is
        // heeded before starting.
        if (RecognitionCancelScope::cancelled())
            return;
        tesseract::ETEXT_DESC monitor;
        monitor.cancel = [](void*, int) { return RecognitionCancelScope::cancelled(); };
        engine.Recognize(&monitor);
        if (RecognitionCancelScope::cancelled())
            return;
        ResultIteratorPtr it(engine.GetIterator());
        if (!it)
            return;
        constexpr tesseract::PageIteratorLevel level = tesseract::RIL_WORD;
        // Tesseract's iterator walks blocks, lines and words in its reading
        // order; the text lines are remembered so that sorting stays inside
        // each of them.
        std::vector<TextLineSpan> lines;
        do {
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                if (!lines.empty())
                    lines.back().end = words.size();
                TextLineSpan line;
                line.begin = words.size();
                it->Baseline(tesseract::RIL_TEXTLINE, &line.baselineX1, &line.baselineY1, &line.baselineX2,
                             &line.baselineY2);
                lines.push_back(line);
            }
            TessTextPtr text(it->GetUTF8Text(level));
            if (text) {
                TesseractWord word;
                word.text = text.get();
                word.confidence = it->Confidence(level);
                int left = 0, top = 0, right = 0, bottom = 0;
                it->BoundingBox(level, &left, &top, &right, &bottom);
                word.left = left;
                word.top = top;
                word.right = right;
                word.bottom = bottom;
                words.push_back(std::move(word));
            }
        } while (it->Next(level));
        it.reset();
        if (!lines.empty())
            lines.back().end = words.size();
        sortReadingOrderWithinLines(words, lines);
    } catch (const std::exception& e) {
        qCDebug(lcEngine, "tesseract_collectwords stopped: %s", e.what());
    } catch (...) {
        qCDebug(lcEngine, "tesseract_collectwords stopped");
    }
}

namespace {

// Recognises page (or the image at imagePath when page is null) on the
// thread's kept engine; failures are prefixed with entryPoint.
TesseractResults recognisePage(const char* entryPoint, const char* tdataPath, const char* langs,
                               const char* imagePath, Pix* page, std::string* err,
                               const std::atomic<bool>* cancel)
{
    const RecognitionCancelScope scope(cancel);
    TesseractResults results;
    try {
        if (RecognitionCancelScope::cancelled())
            throw std::runtime_error("cancelled");
        TessEngineLoan engine(tdataPath, langs);
        // Tesseract holds its own reference to the image after SetImage, so
        // the order in which the two handles are released does not matter.
        PixPtr read;
        if (!page) {
            read.reset(pixRead(imagePath));
            if (!read)
                throw std::runtime_error("pixRead failed");
            page = read.get();
        }
        engine->SetImage(page);
        auto block = std::make_unique<TesseractBlockResult>();
        tesseract_collectwords(*engine, block->words);
        if (RecognitionCancelScope::cancelled())
            throw std::runtime_error("cancelled");
        results.push_back(std::move(block));
        engine.giveBack();
    } catch (const std::exception& e) {
        results.clear();
        if (err)
            *err = std::string(entryPoint) + " failed. " + e.what();
    } catch (...) {
        results.clear();
        if (err)
            *err = std::string(entryPoint) + " failed. ";
    }
    return results;
}

} // namespace

TesseractResults tesseract_img2html(const char* tdataPath, const char* langs, const char* imagePath,
                                    std::string* err, const std::atomic<bool>* cancel)
{
    return recognisePage("tesseract_img2html", tdataPath, langs, imagePath, nullptr, err, cancel);
}

TesseractResults tesseract_pix2html(const char* tdataPath, const char* langs, Pix* page, std::string* err,
                                    const std::atomic<bool>* cancel)
{
    if (!page) {
        if (err)
            *err = "tesseract_pix2html failed. no image";
        return TesseractResults();
    }
    return recognisePage("tesseract_pix2html", tdataPath, langs, nullptr, page, err, cancel);
}
