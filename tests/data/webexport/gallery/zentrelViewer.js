'use strict';
// ZentrelViewerParams = is what the parameter files begin with.
var zentrelViewer = (function () { return {}; })();
