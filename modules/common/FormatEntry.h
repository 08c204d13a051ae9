// The command dispatch every entry function of the two modules shares: a
// format is described once (name, filter text, capabilities, handlers) and
// the dispatcher answers the protocol's commands from that description.
// Commands 8, 9, 20 and 25 answer constant data without work and accept a
// null block; no exception leaves an entry function.
#pragma once

#include "imageio/FormatRecord.h"

namespace kvl::io {

struct FormatDescription {
    const char* name;
    const char* filter;
    bool canLoad;
    bool canSave;
    bool threadSafeLoad;
    bool isRaw;
    bool (*read)(_FormatRecord*);
    bool (*readXmp)(_FormatRecord*);
    bool (*write)(_FormatRecord*);
    bool (*writePages)(_FormatRecord*);   // command 18
    bool (*writeBinary)(_FormatRecord*);  // command 23
    bool (*compress)(_FormatRecord*);     // command 16
    void (*release)(_FormatRecord*);      // command 19
    bool (*options)(_FormatRecord*);      // command 0; null: no options
    void (*initialise)(_FormatRecord*);   // command 12
};

int32_t dispatch(const FormatDescription& format, int32_t command, void* block, void* result);

} // namespace kvl::io

// Entry functions are the modules' only exported symbols.
#define KVL_IO_EXPORT extern "C" __attribute__((visibility("default")))
