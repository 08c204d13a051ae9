/*
 * Sets the shared view flags' start values and maps a profile number to its colour, unlisted
 * numbers giving white.
 */
#include "widgets/ViewFlags.h"

namespace kvl {

int ViewFlags::thumbSize = 196;
bool ViewFlags::showImgNumber = false;
bool ViewFlags::showHotspotsPermanently = false;
int ViewFlags::workSpaceProfile = 1;

int32_t workSpaceBackground(int profile)
{
    switch (profile) {
    case 1: return 0x444444;
    case 2: return 0x000000;
    default: return 0xFFFFFF;
    }
}

} // namespace kvl
