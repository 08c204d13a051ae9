// Feeds arbitrary text to every coordinate reader, each byte one character;
// the byte 0xB0 stands for the degree sign, which the readers look for.
#include "imageio/LocationInformation.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring text;
    for (size_t i = 0; i < size; ++i) {
        text.push_back(data[i] == 0xB0 ? L'\u00B0' : wchar_t(data[i]));
    }
    static kvl::LocationInformation location; // the environment locale, built once
    double a = 0, b = 0;
    for (bool useLocale : {true, false}) {
        location.readLLAsSexagesimal(a, text, useLocale, true);
        location.readLLAsSexagesimal(a, text, useLocale, false);
        location.readLLAsDecimal(a, text, useLocale);
    }
    location.readLLAsUrl(a, b, text);
    kvl::LocationInformation::extractSeparatedLL(a, b, text, L',');
    return 0;
}
