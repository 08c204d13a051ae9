ZentrelViewerParams = {
"zentrelViewer": {
"node": { "image": { "multilevel": true
}
