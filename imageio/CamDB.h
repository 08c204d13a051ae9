// The camera database: for a camera named by its EXIF Make and Model, the
// focal-length range of its lens with the 35-mm equivalents, an extension
// factor, or the advice to take the 35-mm value from the image's own EXIF.
// One process-wide object (kvl::Digicams), read at start-up from "camdb.dat"
// in the program folder and then the user folder, edited by the settings
// dialogs and written back. GUI thread only. Unreadable rows are skipped; a
// failed save leaves the previous file in place and answers false.
#pragma once

#include <string>
#include <vector>

namespace kvl {

// How a row turns an image's focal length into its 35-mm equivalent.
enum CamConversionMode : int {
    camFocalEquivalent = 0, // focal x focal35Min / focalMin
    camExtensionFactor = 1, // focal x cropFactor
    camExifFocal35 = 2,     // the image's own FocalLengthIn35mmFilm
};

struct _digicam {
    std::string makeName;
    std::string modelName;
    std::string exifMake;
    std::string exifModel;
    double focalMin = 0.0;
    double focalMax = 0.0;
    double focal35Min = 0.0;
    double focal35Max = 0.0;
    double cropFactor = 1.0;
    int conversionMode = camFocalEquivalent;
};

// Row order: rows without a make name last, then by make name; among equal
// make names rows without a model name last, then by model name.
bool operator<(const _digicam& a, const _digicam& b);

// Equal length and equal bytes after upper-casing each byte.
bool compareStringIC(const std::string& a, const std::string& b);
// part occurs in text, ignoring case; an empty part is found in any
// non-empty text.
bool containsStringIC(const std::string& text, const std::string& part);
// The model text reduced for comparison: the make in front, a "FinePix " or
// "Digital Camera " prefix and Canon's " DIGITAL" suffix dropped.
std::string removeMakeFromModel(const std::string& model, const std::string& make);

class CamDB {
public:
    CamDB() = default;
    ~CamDB() = default;

    // Adds the rows of one file in time linear in its size; rows of cameras
    // already known (the same EXIF make and reduced model, ignoring case)
    // are skipped, so the first file read takes precedence. A missing file
    // adds nothing.
    void readDB(const std::wstring& path);
    // Writes every row through a temporary file that replaces the old file
    // only once it is complete; what readDB accepted reads back the same.
    // Answers false when nothing was replaced.
    bool saveDB(const std::wstring& path);

    // Index of the first row matching an EXIF make and model, or -1.
    int getDigicam(const std::string& make, const std::string& model) const;
    // The 35-mm equivalent of an image's focal length; for a fixed lens
    // without a focal length also the focal length. Outputs change only on
    // success, except that a row asking for the EXIF value always passes it on.
    bool get35mmFL(const std::string& make, const std::string& model, double* focal, double* focal35,
                   double exifFocal35);

    std::vector<_digicam> cameras;
    bool lastMatchValid = false;
    _digicam lastMatch;
    std::wstring programDbPath;
    std::wstring userDbPath;

private:
    static bool matches(const _digicam& row, const std::string& make, const std::string& model);
};

// The process-wide database; null until start-up has read it.
extern CamDB* Digicams;

} // namespace kvl
