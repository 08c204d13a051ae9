/*
 * Brings one overlap at a time into blend or tile editing: the others first drop their strips or
 * leave fine-tuning, then the chosen one restarts from reloaded warped pixels.
 */
#include "singlerow/OverlapList.h"

#include "core/PanoImage.h"

namespace kvl::singlerow {

Overlap* OverlapList::overlapAt(int k)
{
    return k >= 0 && k < int(overlaps.size()) ? overlaps[size_t(k)].get() : nullptr;
}

void OverlapList::restoreBlendedOverlap(int k)
{
    Overlap* o = overlapAt(k);
    if (!o)
        return;
    for (int j = 0; j < overlapCount(); ++j)
        if (Overlap* other = overlapAt(j); other && other != o)
            other->deleteBlendBuffers();
    // Warping writes into the photos, so both halves must come back first; otherwise already
    // blended columns would be warped a second time.
    pixels_.reloadWarpedRightHalf(o->left, true);
    pixels_.reloadWarpedLeftHalf(o->right, true);
    o->makeBlendBuffers();
    o->manual_overlap_blend();
}

void OverlapList::restoreLAligned(int k)
{
    Overlap* o = overlapAt(k);
    if (!o)
        return;
    for (int j = 0; j < overlapCount(); ++j)
        if (Overlap* other = overlapAt(j); other && other != o)
            other->exit_manual_finetune();
    // Checked after the loop, so the others leave fine-tuning even when overlap k itself stays
    // untouched.
    if (o->inFineTuning() || !o->right->srState.blended)
        return;
    pixels_.reloadWarpedRightHalf(o->left, true);
    pixels_.reloadWarpedLeftHalf(o->right, true);
    o->enter_manual_finetune();
}

void OverlapList::deleteBlendBuffers()
{
    for (int j = 0; j < overlapCount(); ++j)
        if (Overlap* o = overlapAt(j))
            o->deleteBlendBuffers();
}

} // namespace kvl::singlerow
