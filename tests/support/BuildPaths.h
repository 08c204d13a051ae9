// Where a test program finds the checkout and the build folder. The folders
// are looked up at run time rather than compiled into every test, so that a
// test's object is the same in every clone and a compiler cache serves all of
// them; only tests/support/BuildPaths.cpp carries the two absolute paths.
// Every test sees this header (the test build includes it before the test's
// own first line).
#pragma once

namespace testsupport {
// The checkout and the build folder, without a trailing "/".
const char* sourceDir();
const char* binaryDir();
// The folder followed by tail (which starts with "/"); the text lives as long
// as the program.
const char* sourcePath(const char* tail);
const char* binaryPath(const char* tail);
} // namespace testsupport

// ZENTREL_SOURCE_DIR and ZENTREL_BINARY_DIR name the folders as texts;
// ZENTREL_SOURCE_PATH("/tests/data/x") and ZENTREL_BINARY_PATH("/bin/io") a
// path inside them.
#define ZENTREL_SOURCE_DIR (::testsupport::sourceDir())
#define ZENTREL_BINARY_DIR (::testsupport::binaryDir())
#define ZENTREL_SOURCE_PATH(tail) (::testsupport::sourcePath(tail))
#define ZENTREL_BINARY_PATH(tail) (::testsupport::binaryPath(tail))
