// The grid or orientation-metadata alignment state a document embeds. The
// alignment engine owns the full state; the document only needs its
// orientation-metadata switch, which new and reset documents take from the
// settings. Not stored in the project file. GUI thread.
#pragma once

#include "core/Config.h"

namespace kvl {

class GridAlign {
public:
    GridAlign() = default;
    virtual ~GridAlign() = default;
};

class MetadataOrGridAlign : public GridAlign {
public:
    MetadataOrGridAlign() { reset(); }

    virtual bool metaDataEnabled() const { return useMetadata; }
    virtual void setMetaDataEnabled(bool enabled) { useMetadata = enabled; }
    // Back to the construction values.
    void reset() { useMetadata = globalConfig.useOrientationMetadata; }

private:
    bool useMetadata = false;
};

} // namespace kvl
