// A registry of scripted entries for the load and save tests: each entry has
// a filter text, capabilities and the answers it gives to read, write and XMP
// commands, and records every call with a copy of the block it received.
// No module file is involved; the entries are plain functions. Header-only.
#pragma once

#include "core/HostInterface.h"
#include "core/PathUtils.h"
#include "imageio/ImageFormats.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace fakes {

struct Script {
    std::string filter = "Fake (*.fake)|*.fake";
    bool canLoad = true;
    bool canSave = true;
    bool threadSafe = true;
    bool raw = false;
    uint64_t readAnswer = 1;
    uint64_t writeAnswer = 1;
    uint64_t xmpAnswer = 0;
    std::string xmp;             // written into the buffer by command 21
    int32_t width = 4, height = 3; // reported by a read
    int32_t filePixelType = 4;
    std::vector<uint8_t> icc;    // delivered through the host allocator
    std::string writes;          // put into the block's file by a write, whatever it answers
};

struct Call {
    int32_t id;
    int32_t command;
    kvl::_FormatRecord block;
    std::vector<uint8_t> rawExif; // the raw EXIF block as the entry saw it
    std::vector<uint8_t> icc;     // the profile handed to a write
    std::string xmp;
    std::wstring path; // the block's file name, copied while it is valid
};

struct State {
    std::vector<Script> scripts;
    std::vector<Call> calls;
    std::vector<int32_t> reads() const
    {
        std::vector<int32_t> ids;
        for (const Call& c : calls)
            if (c.command == kvl::fcRead)
                ids.push_back(c.id);
        return ids;
    }
};

inline State& state()
{
    static State s;
    return s;
}

inline int32_t answer(int32_t id, int32_t command, void* block, void* result)
{
    Script& s = state().scripts.at(size_t(id));
    auto* r = static_cast<kvl::_FormatRecord*>(block);
    auto* slot = static_cast<uint64_t*>(result);
    switch (command) {
    case kvl::fcFilterText:
        *slot = uint64_t(uintptr_t(s.filter.c_str()));
        return 0;
    case kvl::fcFormatName:
        *slot = uint64_t(uintptr_t("Fake"));
        return 0;
    case kvl::fcCapabilities:
        r->canLoad = s.canLoad, r->canSave = s.canSave, r->threadSafeLoad = s.threadSafe;
        return 0;
    case kvl::fcIsRaw:
        *slot = s.raw ? 1 : 0;
        return 0;
    default:
        break;
    }
    Call call{id, command, *r, {}, {}, {}, r->fileName ? r->fileName : L""};
    if (r->rawExifSlot && *r->rawExifSlot) {
        const uint8_t* raw = *r->rawExifSlot;
        call.rawExif.assign(raw, raw + (size_t(raw[0]) << 8 | raw[1]));
    }
    if (command == kvl::fcWrite && r->iccDataSlot && *r->iccDataSlot && r->iccLengthSlot)
        call.icc.assign(*r->iccDataSlot, *r->iccDataSlot + *r->iccLengthSlot);
    if (r->xmpPacket)
        call.xmp = r->xmpPacket;
    state().calls.push_back(call);
    if (command == kvl::fcRead) {
        if (s.readAnswer == 1 || s.readAnswer == 0x100000001ull) {
            r->width = s.width, r->height = s.height, r->filePixelType = s.filePixelType;
            r->xResolution = r->yResolution = 300 << 16;
            r->loaderValueA = 8, r->loaderValueB = 3;
            if (!s.icc.empty() && r->iccDataSlot && r->iccLengthSlot) {
                uint8_t* bytes = r->allocProc ? static_cast<uint8_t*>(r->allocProc(int32_t(s.icc.size()))) : nullptr;
                std::memcpy(bytes, s.icc.data(), s.icc.size());
                *r->iccDataSlot = bytes;
                *r->iccLengthSlot = int32_t(s.icc.size());
            }
        }
        *slot = s.readAnswer;
    } else if (command == kvl::fcWrite) {
        if (!s.writes.empty() && r->fileName)
            std::ofstream(kvl::WStringToUtf8(r->fileName), std::ios::binary) << s.writes;
        *slot = s.writeAnswer;
    } else if (command == kvl::fcReadXMP) {
        if (s.xmpAnswer && r->xmpBuffer)
            std::strncpy(r->xmpBuffer, s.xmp.c_str(), size_t(r->xmpCapacity));
        *slot = s.xmpAnswer;
    }
    return 0;
}

template <int N>
int32_t entry(int32_t command, void* block, void* result)
{
    return answer(N, command, block, result);
}

constexpr kvl::FormatEntryProc kEntries[] = {entry<0>, entry<1>, entry<2>, entry<3>, entry<4>, entry<5>};

// A registry whose entries follow the scripts, in id order.
struct Registry {
    ImageFormats formats{nullptr, nullptr};
    explicit Registry(std::vector<Script> scripts)
    {
        state().scripts = std::move(scripts);
        state().calls.clear();
        int32_t saver = 1;
        for (size_t id = 0; id < state().scripts.size(); ++id) {
            auto* e = new viewerIOStruct;
            e->entry = kEntries[id];
            e->filterText = state().scripts[id].filter;
            e->saverIndex = state().scripts[id].canSave ? saver++ : -1;
            formats.entries[int(id)] = e;
        }
        formats.formatCount = int32_t(state().scripts.size());
        formats.jpegId = 0;
    }
};

// Counts the error boxes the engine shows.
struct MessageBoxes {
    static std::vector<std::wstring>& shown()
    {
        static std::vector<std::wstring> texts;
        return texts;
    }
    MessageBoxes()
    {
        shown().clear();
        kvl::panoInterface.messageBoxError = [](const wchar_t* text, const wchar_t* caption) {
            shown().push_back(std::wstring(caption) + L": " + text);
            return kvl::kAnswerOk;
        };
    }
    ~MessageBoxes() { kvl::resetPanoInterface(); }
};

} // namespace fakes
