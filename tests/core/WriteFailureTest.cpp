// The text of a box for files that were not written: what was not saved,
// then each cause's sentence once with the files it struck below it, in the
// order the causes first struck; a writer that kept no reason is explained
// by the folder (a missing one) or left with the path alone.
#include "core/WriteFailure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(WriteFailure, EachCauseIsNamedOnceAboveTheFilesItStruck)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string here = std::string(tmp && *tmp ? tmp : "/tmp");
    const QString h = QString::fromStdString(here);
    struct Case {
        const char* what;
        std::vector<kvl::FailedWrite> files;
        QString text;
    };
    const Case cases[] = {
        {"one file", {{"/d/a.tif", ENOSPC}}, "X\n\nDer Datenträger ist voll.\nDatei: /d/a.tif"},
        {"one cause, three files",
         {{"/d/a01.tif", ENOSPC}, {"/d/a02.tif", ENOSPC}, {"/d/a03.tif", ENOSPC}},
         "X\n\nDer Datenträger ist voll.\nDatei: /d/a01.tif\nDatei: /d/a02.tif\nDatei: /d/a03.tif"},
        {"two causes, in the order they struck",
         {{"/d/a01.tif", EROFS}, {"/d/a02.tif", ENOSPC}, {"/d/a03.tif", EROFS}},
         "X\n\nDer Datenträger ist schreibgeschützt.\nDatei: /d/a01.tif\nDatei: /d/a03.tif"
         "\n\nDer Datenträger ist voll.\nDatei: /d/a02.tif"},
        {"no reason kept, the folder is missing", {{"/nonexistent-folder/a.psd", 0}},
         "X\n\nDer Ordner existiert nicht.\nDatei: /nonexistent-folder/a.psd"},
        {"no reason kept, nothing wrong with the folder", {{here + "/a.psd", 0}}, "X\n\nDatei: " + h + "/a.psd"},
        {"nothing named", {}, "X"},
    };
    for (const Case& c : cases) EXPECT_EQ(kvl::writeFailureText(QStringLiteral("X"), c.files), c.text) << c.what;
}

} // namespace
