#include "platform/DisplayProfile.h"

namespace kvl::platform {

std::vector<uint8_t> mainDisplayIccProfile()
{
    return {};
}

} // namespace kvl::platform
