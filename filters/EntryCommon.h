// What the six entries of the plug-in share: the export of the entry names
// under their plain names, the display names and batch labels
// translated through Qt and handed out as wide and UTF-8 strings, the copy of
// fixed-size parameter blocks and the sanitising of values that arrive from
// edit histories. GUI thread only.
#pragma once

#include "filters/EffectRecord.h"
#include "filters/Export.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <string>

#define FX_ENTRY extern "C" FX_EXPORT

namespace kvl::fx {

// A filter's display name: translated once, handed out by command 5 as a
// zero-terminated 32-bit-character string that stays valid until the next
// command 5 of the same entry.
class DisplayName {
public:
    explicit DisplayName(const char* source) : source_(source) {}
    const wchar_t* wide();

private:
    const char* source_;
    QString translated_;
    bool done_ = false;
    std::wstring wide_;
};

// Fills one batch value; the label is translated anew and cut, on a
// character boundary, to fit its 64 bytes with the terminating zero.
void setBatchValue(FXBatchValue& v, int32_t min, int32_t max, int32_t value, const char* label);

// Writes a command's answer when the host gave a slot.
inline void answer(intptr_t* io, intptr_t value)
{
    if (io)
        *io = value;
}

// The block behind command 33's slot, or null.
inline const RawFilterParams* blockOf(intptr_t* io)
{
    if (!io)
        return nullptr;
    const auto* block = reinterpret_cast<const RawFilterParams*>(*io);
    if (!block || !block->bytes || block->length <= 0)
        return nullptr;
    return block;
}

// Copies the leading min(len, size) bytes of a block over a record.
template <class Record>
void copyLeading(Record& record, const RawFilterParams& block, int32_t size)
{
    const int32_t n = block.length < size ? block.length : size;
    std::memcpy(&record, block.bytes, size_t(n));
}

// What one effect answers to the host's commands. Every entry treats the
// commands alike; only these differ. applyBatch is null for an effect
// without batch values, which then answers command 8 with 0.
struct EffectCommands {
    int (*dialog)(_EffectRecord* record);
    intptr_t (*reset)(); // puts the values back; returns the answer
    int (*apply)();
    DisplayName& name;
    const void* (*descriptor)(); // fills the batch descriptor, returns it
    int (*applyBatch)();
    const RawFilterParams* (*getParams)();
    void (*setParams)(const RawFilterParams& block);
};

// Runs one command of an entry against its effect.
void runCommand(const EffectCommands& effect, unsigned cmd, _EffectRecord* record, intptr_t* io);

// Bounds on values that reach an effect from edit histories and batch runs.
constexpr int32_t kMaxSharpenStrength = 2;
// The unsharp mask's column ring holds 2R + 1 <= 256 columns, its Gaussian
// table 1024 taps; the batch descriptor offers radii up to 30.
constexpr float kMinUnsharpRadius = 1.0f;
constexpr float kMaxUnsharpRadius = float(kMaxFilterReach);
constexpr float kDefaultUnsharpRadius = 2.0f;

int32_t clampStrength(int32_t strength);
float clampRadius(float radius);
// A negative or non-finite gamma means nothing and becomes 1.0; 0 keeps its
// meaning (a table of 0 but for the top entry, or for levels "leave as is").
double saneGamma(double gamma);

} // namespace kvl::fx
