// The plug-in's library class. It holds nothing and does nothing: the filters
// are reached through their entries alone; the class is part of what the
// library shows.
#pragma once

#include "filters/Export.h"

class FX_EXPORT filters {
public:
    filters();
    ~filters();
};
