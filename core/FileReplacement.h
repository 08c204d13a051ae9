// Writing a file in place of another one without ever losing either: the new
// contents go to a temporary file beside the target (same folder, so the
// final rename never crosses file systems and is atomic), which replaces the
// target only after every byte of it reached the disk. Used by the project
// save and by the image saves, whose format modules write the temporary.
// A failed or abandoned replacement removes the temporary and leaves the
// previous file exactly as it was. One thread per object.
#pragma once

#include <string>

namespace kvl {

// The mode a file written in target's place gets: that of the file it
// replaces, or the one a plain create would give it. Temporary files are
// made private to their owner, which a saved picture must not stay.
unsigned replacementMode(const std::string& target);

class FileReplacement {
public:
    // What ends the temporary's name: nothing, or the target's extension
    // (for writers that may look at it).
    enum class Ending { none, extension };
    // Creates the temporary beside target (a UTF-8 path), or beside the file
    // it names when it is a link: target's name (its stem shortened where
    // the whole would not fit the folder's name limit), a unique part and
    // the ending.
    explicit FileReplacement(const std::string& target, Ending ending = Ending::none);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement() { abandon(); }

    // False when the temporary could not be made (the folder is missing or
    // cannot be written); nothing then needs undoing.
    bool ready() const { return fd_ >= 0; }
    const std::string& temporaryPath() const { return temp_; }
    // The open temporary, for writers that write through it; -1 when not ready.
    int descriptor() const { return fd_; }
    // The system's error number of the step that failed (making the
    // temporary, or a step of commit); 0 while nothing failed.
    int error() const { return error_; }

    // Syncs the temporary (whoever wrote it), gives it the mode of the file
    // it replaces or that of a plain new file, renames it over the target
    // and syncs the folder. False, with the old file untouched and the
    // temporary removed, when any step before the rename failed.
    bool commit();
    // Removes the temporary; the target stays as it was.
    void abandon();

private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    int error_ = 0;
};

} // namespace kvl
