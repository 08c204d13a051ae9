/*
 * Gives the exported class its empty constructor and destructor.
 */
#include "filters/Filters.h"

filters::filters() = default;

filters::~filters() = default;
