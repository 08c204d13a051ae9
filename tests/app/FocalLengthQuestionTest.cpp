// The question before stitching photos taken at different focal lengths:
// when it is asked, what each answer does, and that Yes is remembered.
#include "ImageMenuFixture.h"

#include "imageio/ExifInfo.h"

#include <optional>

using apptest::MainWindowWithPhotos;
using apptest::ModalWatcher;

namespace {

// Compared whole with the text the box shows, so a changed word or line break fails both tests.
const QString kFocalQuestion = QString::fromUtf8(
    "Die Bilder wurden offenbar mit unterschiedlicher Brennweite aufgenommen.\nZentrel erwartet, dass alle Bilder "
    "mit gleicher Brennweite aufgenommen wurden,\nansonsten kann es zu Problemen beim Zusammenfügen kommen.\n"
    "Fortfahren?");

class FocalLengthQuestion : public MainWindowWithPhotos {
protected:
    // Gives photo i EXIF data with this focal length in millimetres (none:
    // EXIF data without one).
    void setFocal(size_t i, std::optional<double> millimetres)
    {
        // The photo owns this object once it is stored below.
        auto* exif = new kvl::ExifInfo;
        if (millimetres) {
            // The focal length goes in as a fraction over 10, which keeps one decimal: 28.0
            // becomes 280/10.
            const unsigned numbers[6] = {unsigned(*millimetres * 10), 10, 0, 0, 0, 0};
            exif->addExifTag(kvl::exifTagFocalLength, "FocalLength", "", numbers);
        }
        // The earlier EXIF data must go first, as the case loop sets the same photos again and
        // again.
        delete images()[i]->metadata.exif;
        images()[i]->metadata.exif = exif;
    }
};

// One entry in focal per photo, so no more entries than photos imported.
struct FocalCase {
    const char* name;
    std::vector<std::optional<double>> focal;
    bool asks;
};

TEST_F(FocalLengthQuestion, AskedOnlyWhenAPhotoDiffersFromTheMeanByMoreThanATenth)
{
    import(3);
    // 28, 28 and 35 have a mean of 30.33, and 35 is 4.67 away, past the tenth of 3.03. For 28, 29
    // and 30 the largest distance is 1 against 2.9. In the third case 28 and 35 alone would differ
    // enough (3.5 against 3.15), so it shows that one missing value suppresses the question.
    const FocalCase cases[] = {
        {"28, 28 and 35 mm", {28.0, 28.0, 35.0}, true},
        {"28, 29 and 30 mm", {28.0, 29.0, 30.0}, false},
        {"a photo without a focal length", {28.0, std::nullopt, 35.0}, false},
        {"all zero", {0.0, 0.0, 0.0}, false},
    };
    for (const FocalCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.focal.size(); ++i) setFocal(i, c.focal[i]);
        // A remembered Yes would silence the question, so each case starts without one.
        window->project->options.focalWarningDone = false;
        ModalWatcher watcher;
        watcher.answer = QMessageBox::No;
        // With No as the answer the check returns false exactly when the box came up.
        EXPECT_EQ(main->EqualFocalLengthCheck(window), !c.asks);
        EXPECT_EQ(watcher.texts, c.asks ? QStringList{kFocalQuestion} : QStringList{});
        EXPECT_FALSE(window->project->options.focalWarningDone);
    }
}

TEST_F(FocalLengthQuestion, NoStopsTheStitchAndYesIsRemembered)
{
    import(3);
    setFocal(0, 28.0);
    setFocal(1, 28.0);
    setFocal(2, 35.0);
    {
        ModalWatcher watcher;
        watcher.answer = QMessageBox::No;
        // Runs while the box is open, the only time it can be pictured; without the variable
        // nothing is saved.
        watcher.onBox = [](QMessageBox* box) {
            const QString folder = qEnvironmentVariable("ZENTREL_SCREENSHOT_DIR");
            if (!folder.isEmpty()) EXPECT_TRUE(box->grab().save(folder + QStringLiteral("/focal-length-question.png")));
        };
        main->on_actionStitchPartial_triggered();
        EXPECT_EQ(watcher.texts, QStringList{kFocalQuestion}); // nothing asked after it
        EXPECT_EQ(stage(), 1);
    }
    // No answer is set here: the watcher's default has to let the check go on.
    ModalWatcher watcher;
    EXPECT_TRUE(main->EqualFocalLengthCheck(window));
    EXPECT_TRUE(window->project->options.focalWarningDone);
    // The second call passes on the stored flag alone, so the count of boxes stays at 1.
    EXPECT_TRUE(main->EqualFocalLengthCheck(window));
    EXPECT_EQ(watcher.texts.size(), 1);

    // A document is never asked.
    window->project->options.focalWarningDone = false;
    // With the flag cleared above and the focal lengths still 28, 28 and 35, only the type can
    // keep the question away.
    panorama().type = kvl::panoDocument;
    EXPECT_TRUE(main->EqualFocalLengthCheck(window));
    EXPECT_EQ(watcher.texts.size(), 1);
}

} // namespace
