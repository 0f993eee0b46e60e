.pragma library

// Plain sentences for the failures users meet most, chosen by the technical
// text the core reports (which stays shown below them, and stored).
var kinds = [
    { pattern: /^pdf2img failed/i,
      sentence: "The PDF document could not be opened. It may be damaged or protected." },
    { pattern: /^tesseract_transimg failed|^This file could not be read as an image/i,
      sentence: "This file is not an image that can be read." },
    { pattern: /TessBaseAPI init failed|traineddata|language data/i,
      sentence: "A language data file is missing or damaged. Choose the languages again to install it." },
    { pattern: /^tesseract_img2html failed/i,
      sentence: "The text of this image could not be recognised." },
    { pattern: /^(error: )?CURL: |^HTTP|download|md5/i,
      sentence: "The download failed. Check the connection and try again." }
]

// The plain sentence for a failure text; empty when it is of no known kind.
function sentence(errStr) {
    var text = String(errStr || "")
    for (var i = 0; i < kinds.length; ++i) {
        if (kinds[i].pattern.test(text))
            return kinds[i].sentence
    }
    return ""
}

// The technical text as shown under the sentence: a leading "error:" that
// a thread put in front of it is dropped, as the label says so already.
function technical(errStr) {
    return String(errStr || "").replace(/^\s*error:\s*/i, "")
}
