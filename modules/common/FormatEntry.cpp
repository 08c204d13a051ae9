/*
 * Maps each command to one handler or constant of a format's description and puts the outcome in
 * the caller's result slot; the return value is 0 whatever happens. Handlers that report success
 * pass through a guard that turns a null pointer, a null block or an exception into failure, so a
 * format drops a feature by leaving its handler null. Initialising and the capability query write
 * no answer: the first only calls its handler, the second fills fields of the block.
 */
#include "modules/common/FormatEntry.h"

#include "modules/common/ModuleSupport.h"

#include <new>

namespace kvl::io {

namespace {

bool run(bool (*handler)(_FormatRecord*), _FormatRecord* r)
{
    if (!handler || !r)
        return false;
    try {
        return handler(r);
    } catch (...) {
        // Out of memory or a library throwing: the command failed.
        return false;
    }
}

} // namespace

int32_t dispatch(const FormatDescription& f, int32_t command, void* block, void* result)
{
    _FormatRecord* r = static_cast<_FormatRecord*>(block);
    switch (command) {
    case fcOptionsDialog:
        answer(result, run(f.options, r) ? 1 : 0);
        break;
    case fcHasOptions:
        answer(result, f.options ? 1 : 0);
        break;
    case fcWrite:
        // canSave is tested first, so a format that cannot save never runs its write handler, even
        // if one is set.
        answer(result, f.canSave && run(f.write, r) ? 1 : 0);
        break;
    case fcFilterText:
        answerText(result, f.filter);
        break;
    case fcFormatName:
        answerText(result, f.name);
        break;
    // The type test applies only when pixels are to be delivered: an information-only read, or one
    // without loadGetLine, goes on with any imagePixelType.
    case fcRead:
        // Lines are delivered as 8- or 16-bit BGRA only; a target of another
        // type would be filled with the wrong layout.
        if (r && r->infoOnly == 0 && r->loadGetLine && r->imagePixelType != 0 && r->imagePixelType != 4 &&
            r->imagePixelType != 4096) {
            answer(result, 0);
            break;
        }
        answer(result, f.canLoad && run(f.read, r) ? 1 : 0);
        break;
    case fcInitialise:
        if (f.initialise && r) {
            try {
                f.initialise(r);
            } catch (...) {
            }
        }
        break;
    case fcCompressJPEG:
        answer(result, run(f.compress, r) ? 1 : 0);
        break;
    case fcWriteMultiPage:
        answer(result, run(f.writePages, r) ? 1 : 0);
        break;
    case fcReleaseJPEG:
        if (f.release && r)
            f.release(r);
        answer(result, 0);
        break;
    case fcIsRaw:
        answer(result, f.isRaw ? 1 : 0);
        break;
    case fcReadXMP:
        answer(result, run(f.readXmp, r) ? 1 : 0);
        break;
    case fcWriteBinary:
        answer(result, run(f.writeBinary, r) ? 1 : 0);
        break;
    case fcCapabilities:
        if (r) {
            r->canLoad = f.canLoad ? 1 : 0;
            r->canSave = f.canSave ? 1 : 0;
            r->threadSafeLoad = f.threadSafeLoad ? 1 : 0;
        }
        break;
    default:
        answer(result, 0);
        break;
    }
    return 0;
}

} // namespace kvl::io
