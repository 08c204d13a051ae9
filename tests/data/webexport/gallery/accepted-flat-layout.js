ZentrelViewerParams = {
"zentrelViewer": {
"image": {"multilevel":true,"projection":"planar"},
"location": {
    "lat": -33.9,
    "lon": 18.4
},
"version": 4,
"view": {
    "shortdescription": "Hafen"
}
}
}
