// Marks a name of the plug-in's interface. The library is compiled with
// hidden visibility, so only what carries this mark can reach its dynamic
// symbol table, and only what exports.map lists stays there.
#pragma once

#define FX_EXPORT __attribute__((visibility("default")))
