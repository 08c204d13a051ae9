// kvl::_tpointd: a 2D point in pixels (x right, y down). Plain value.
#pragma once

namespace kvl {

struct _tpointd {
    double x = 0.0;
    double y = 0.0;
};

} // namespace kvl
