#include "platform/DisplayProfile.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <QByteArray>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace kvl::platform {

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// The property's name for an X screen: the default screen's has no number.
QByteArray profileAtomName(int screen)
{
    QByteArray name("_ICC_PROFILE");
    if (screen > 0) name += '_' + QByteArray::number(screen);
    return name;
}

} // namespace

std::vector<uint8_t> mainDisplayIccProfile(size_t maxBytes)
{
    if (maxBytes == 0 || !QX11Info::isPlatformX11()) return {};
    xcb_connection_t* connection = QX11Info::connection();
    if (!connection) return {};
    const int screen = QX11Info::appScreen();
    const QByteArray name = profileAtomName(screen);
    // Only an existing atom: a display without a profile gets no new name.
    ReplyPtr<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) return {};
    // One 32-bit unit more than allowed tells a property that is too long
    // without fetching the rest of it.
    const uint32_t units = uint32_t(maxBytes / 4 + 1);
    ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, QX11Info::appRootWindow(screen), atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         units),
        nullptr));
    if (!reply || reply->format != 8) return {};
    const int length = xcb_get_property_value_length(reply.get());
    if (length <= 0 || reply->bytes_after > 0 || size_t(length) > maxBytes) return {};
    const auto* bytes = static_cast<const uint8_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint8_t>(bytes, bytes + length);
}

#else

std::vector<uint8_t> mainDisplayIccProfile(size_t)
{
    return {};
}

#endif

} // namespace kvl::platform
