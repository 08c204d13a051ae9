#include "app/StitchProgress.h"

#include "widgets/Translate.h"
#include "core/PathUtils.h"

#include <QtGlobal>

#include <algorithm>
#include <mutex>
#include <string>

namespace {

// The share of the whole stitch each phase takes, measured on rows of ten
// photos: preparing the photos, global alignment and warping, overlaps and
// their details, warp and blend of the overlaps, exposure and levels.
constexpr double kPhaseShare[StitchProgress::phaseCount] = {0.05, 0.45, 0.25, 0.15, 0.10};
const char* const kPhaseName[StitchProgress::phaseCount] = {
    QT_TRANSLATE_NOOP("QObject", "Vorbereiten"), QT_TRANSLATE_NOOP("QObject", "Ausrichten"),
    QT_TRANSLATE_NOOP("QObject", "Details"), QT_TRANSLATE_NOOP("QObject", "Überblenden"),
    QT_TRANSLATE_NOOP("QObject", "Belichtung")};

struct Run {
    std::mutex lock;
    const int32_t* stage = nullptr;
    void (*progress)(int, int) = nullptr;
    void (*status)(const wchar_t*) = nullptr;
    int phase = -1;         // the phase of the last report
    int shownPhases = 0;    // phases named in the status text so far
    int lastNamed = -1;     // the phase named last
    double loopBase = 0.0;  // where the current loop of the phase starts (0 .. 1 of the phase)
    double loopShare = 0.5; // the part of the phase the current loop fills
    double lastFraction = 0.0;
    int lastTotal = -1;
    int shown = 0;          // the bar's value last shown
    std::wstring text;      // the engine's last status text
    int textPhase = -1;     // the phase named with it
};

Run* current = nullptr;

double phaseStart(int phase)
{
    double start = 0.0;
    for (int p = 0; p < phase; ++p) start += kPhaseShare[p];
    return start;
}

// "Schritt 2 von 5: " and what the stitch does; the phase's name when the
// engine has said nothing since the phase began. Steps are the phases the
// user is shown, counted in order: a phase the stitch passed over without a
// word is not counted, and the total is what was shown plus what is left.
// Called with the run's lock held.
std::wstring phaseText(Run& run, const QString& text, int phase)
{
    if (phase != run.lastNamed) {
        run.lastNamed = phase;
        ++run.shownPhases;
    }
    const int total = run.shownPhases - 1 + (StitchProgress::phaseCount - phase);
    const QString line = qo("Schritt %1 von %2: %3").arg(run.shownPhases).arg(total).arg(text);
    return kvl::fromQString(line);
}

int32_t stageNow(const int32_t* stage) { return stage ? __atomic_load_n(stage, __ATOMIC_RELAXED) : 0; }

} // namespace

// The driver sets each stage as it begins that stage's work: 3 when the
// global alignment starts, 6 and 7 for the overlaps, 8 when their details
// are aligned, 9 when they are warped and blended, 10 when the exposure is
// matched.
int StitchProgress::phaseOf(int32_t stage)
{
    if (stage < 3) return 0; // the photos as loaded backed up
    if (stage < 6) return 1; // global alignment and the warped photos
    if (stage < 9) return 2; // overlap checks, records and details
    if (stage < 10) return 3; // warp and blend of the overlaps
    return 4;                 // exposure matching and levels
}

// A stage reached is done: a resumed stitch goes on with the next one.
int StitchProgress::firstPhaseOf(int32_t stage)
{
    if (stage < 2) return 0;
    if (stage < 5) return 1; // the alignment runs again up to the warped stage
    if (stage < 8) return 2;
    if (stage < 9) return 3;
    return 4;
}

StitchProgress::StitchProgress(const int32_t* stage)
{
    savedProgress = kvl::panoInterface.setProgress;
    savedStatus = kvl::panoInterface.setStatus;
    current = new Run;
    current->stage = stage;
    current->progress = savedProgress;
    current->status = savedStatus;
    kvl::panoInterface.setProgress = progressProc;
    kvl::panoInterface.setStatus = statusProc;
    savedClear = kvl::panoInterface.clear;
    kvl::panoInterface.clear = clearProc;
    // The first phase is named at once: its first report may come late (the
    // photos are backed up without one).
    const int first = firstPhaseOf(stageNow(stage));
    std::wstring line;
    {
        std::lock_guard<std::mutex> hold(current->lock);
        current->phase = first;
        current->textPhase = first;
        line = phaseText(*current, qo(kPhaseName[first]), first);
    }
    if (savedStatus) savedStatus(line.c_str());
}

StitchProgress::~StitchProgress()
{
    kvl::panoInterface.setProgress = savedProgress;
    kvl::panoInterface.setStatus = savedStatus;
    kvl::panoInterface.clear = savedClear;
    delete current;
    current = nullptr;
}

void StitchProgress::progressProc(int done, int total)
{
    Run* run = current;
    if (!run) return;
    int value = 0;
    std::wstring restate;
    {
        std::lock_guard<std::mutex> hold(run->lock);
        const int phase = std::max(phaseOf(stageNow(run->stage)), run->phase);
        const double fraction = total > 0 ? std::clamp(double(done) / double(total), 0.0, 1.0) : 0.0;
        if (phase != run->phase) {
            run->phase = phase;
            run->loopBase = 0.0;
            run->loopShare = 0.5;
            run->lastFraction = fraction;
            run->lastTotal = total;
        } else if (total != run->lastTotal || fraction < run->lastFraction) {
            // A new loop of the same phase: it fills half of what is left.
            run->loopBase += run->loopShare * run->lastFraction;
            run->loopShare = (1.0 - run->loopBase) / 2.0;
            run->lastTotal = total;
        }
        run->lastFraction = fraction;
        const double within = run->loopBase + run->loopShare * fraction;
        const double whole = phaseStart(phase) + kPhaseShare[phase] * within;
        value = std::max(run->shown, int(whole * kBarSteps));
        run->shown = value;
        if (run->textPhase != phase) {
            run->textPhase = phase;
            restate = phaseText(*run, qo(kPhaseName[phase]), phase);
        }
    }
    if (!restate.empty() && run->status) run->status(restate.c_str());
    if (run->progress) run->progress(value, kBarSteps);
}

// The bar of the whole stitch never runs back; the next phase's status
// replaces the line.
void StitchProgress::clearProc() {}

void StitchProgress::statusProc(const wchar_t* text)
{
    Run* run = current;
    if (!run) return;
    std::wstring line;
    {
        std::lock_guard<std::mutex> hold(run->lock);
        run->text = text ? text : L"";
        run->textPhase = std::max(phaseOf(stageNow(run->stage)), run->phase);
        // An emptied status keeps naming the step.
        const QString shown = run->text.empty() ? qo(kPhaseName[run->textPhase]) : kvl::toQString(run->text);
        line = phaseText(*run, shown, run->textPhase);
    }
    if (run->status) run->status(line.c_str());
}
