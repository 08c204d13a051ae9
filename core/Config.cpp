#include "core/Config.h"

namespace kvl {

_CONFIG globalConfig;
std::wstring ExeDir;
std::wstring AppDataDir;

} // namespace kvl
