// What the host table needs of the filter bridge: the parameter blocks of
// the loaded filters by menu id and by parameter id. The bridge implements
// it and is set on the main window when the plug-in is loaded
// (ZentrelQT::setFilterHost); without one no filter is registered.
// GUI thread only.
#pragma once

namespace kvl {
struct RawFilterParams;
}

class FilterHost {
public:
    virtual ~FilterHost() = default;

    // Copies the current parameter block of the filter behind the menu id.
    virtual bool getParams(int menuId, kvl::RawFilterParams* params) = 0;
    // The menu id registered for a parameter id, 0 when none is.
    virtual int menuIdOf(int parameterId) = 0;
    // Gives a stored parameter block back to its filter.
    virtual void setParams(kvl::RawFilterParams* params) = 0;
};
