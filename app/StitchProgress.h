// StitchProgress: one progress bar for a whole stitch. The stitch driver's
// stages each report their own loops (0 to n, then again 0 to m); while a
// StitchProgress lives, those reports are mapped into the share of the bar
// that their phase of the stitch takes, told by the project's stage, and the
// phase is named in the status text, numbered as the user sees the phases:
// a stitch resumed after its first phases counts from its own first phase,
// and a phase the stitch passes over is not counted. How many loops a phase
// runs is not known ahead: each loop fills half of what is left of the
// phase's share, so the bar never runs back and never passes the phase's
// end. The engine's progress, status and clear slots of the host table are
// replaced for the object's lifetime (a stage's loop that clears the bar
// when it ends leaves the one bar where it is) (GUI thread); the replacements may be
// called from any thread.
#pragma once

#include "core/HostInterface.h"

#include <cstdint>

class StitchProgress {
public:
    // stage: the project's stage counter, read while the stitch runs. The
    // first phase is named at once, before the engine reports anything.
    explicit StitchProgress(const int32_t* stage);
    ~StitchProgress();
    StitchProgress(const StitchProgress&) = delete;
    StitchProgress& operator=(const StitchProgress&) = delete;

    // The phase (0 .. phaseCount - 1) the stitch is in while the project's
    // stage counter reads stage.
    static int phaseOf(int32_t stage);
    // The phase a stitch starting at a stage begins with: the work after
    // the last stage reached.
    static int firstPhaseOf(int32_t stage);
    static constexpr int phaseCount = 5;

    // The bar reports in this many steps.
    static constexpr int kBarSteps = 10000;

private:
    static void progressProc(int done, int total);
    static void clearProc();
    static void statusProc(const wchar_t* text);

    void (*savedProgress)(int, int) = nullptr;
    void (*savedStatus)(const wchar_t*) = nullptr;
    void (*savedClear)() = nullptr;
};
