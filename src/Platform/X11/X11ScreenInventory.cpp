#include "Platform/X11/X11ScreenInventory.h"

#include "Platform/X11/XcbHandles.h"

#include <xcb/randr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vorlane {

namespace {

using x11::XcbReply;

using PropertyReply = XcbReply<xcb_get_property_reply_t>;

// A property request sent now and read later, so that many can be on the way at once; none for an
// atom the server does not know.
std::optional<xcb_get_property_cookie_t> askProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                                     xcb_atom_t type, uint32_t longLength) {
    if (property == XCB_ATOM_NONE) return std::nullopt;
    return xcb_get_property(c, 0, window, property, type, 0, longLength);
}

PropertyReply propertyReply(xcb_connection_t* c, const std::optional<xcb_get_property_cookie_t>& cookie) {
    return cookie ? PropertyReply(xcb_get_property_reply(c, *cookie, nullptr)) : PropertyReply();
}

std::string textOf(const PropertyReply& reply) {
    if (!reply || reply->format != 8) return {};
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

std::optional<uint32_t> cardinalOf(const PropertyReply& reply) {
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

// The 32-bit items of a property (atoms, windows).
std::vector<uint32_t> itemsOf(const PropertyReply& reply) {
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

constexpr uint32_t kTextLength = 1 << 20;   // in 32-bit units

std::string propertyText(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    return textOf(propertyReply(c, askProperty(c, window, property, type, kTextLength)));
}

std::optional<uint32_t> propertyCardinal(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    return cardinalOf(propertyReply(c, askProperty(c, window, property, XCB_ATOM_CARDINAL, 1)));
}

constexpr std::pair<WindowType, const char*> kWindowTypeAtoms[] = {
    {WindowType::normal, "_NET_WM_WINDOW_TYPE_NORMAL"},
    {WindowType::dialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
    {WindowType::utility, "_NET_WM_WINDOW_TYPE_UTILITY"},
    {WindowType::toolbar, "_NET_WM_WINDOW_TYPE_TOOLBAR"},
    {WindowType::menu, "_NET_WM_WINDOW_TYPE_MENU"},
    {WindowType::dropdownMenu, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"},
    {WindowType::popupMenu, "_NET_WM_WINDOW_TYPE_POPUP_MENU"},
    {WindowType::tooltip, "_NET_WM_WINDOW_TYPE_TOOLTIP"},
    {WindowType::notification, "_NET_WM_WINDOW_TYPE_NOTIFICATION"},
    {WindowType::combo, "_NET_WM_WINDOW_TYPE_COMBO"},
    {WindowType::dnd, "_NET_WM_WINDOW_TYPE_DND"},
    {WindowType::splash, "_NET_WM_WINDOW_TYPE_SPLASH"},
    {WindowType::dock, "_NET_WM_WINDOW_TYPE_DOCK"},
    {WindowType::desktop, "_NET_WM_WINDOW_TYPE_DESKTOP"},
};

std::vector<xcb_window_t> propertyWindows(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    return itemsOf(propertyReply(c, askProperty(c, window, property, XCB_ATOM_WINDOW, 1 << 16)));
}

Rect rootGeometry(xcb_connection_t* c, xcb_window_t root) {
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr));
    if (!geometry) return {};
    return {{0, 0}, {double(geometry->width), double(geometry->height)}};
}

std::string atomName(xcb_connection_t* c, xcb_atom_t atom) {
    XcbReply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!name) return {};
    return {xcb_get_atom_name_name(name.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(name.get()))};
}

DisplayInfo displayOfMonitor(xcb_connection_t* c, const xcb_randr_monitor_info_t* m, double scale) {
    DisplayInfo d;
    const int outputs = xcb_randr_monitor_info_outputs_length(m);
    const xcb_randr_output_t* output = xcb_randr_monitor_info_outputs(m);
    d.displayId = outputs > 0 && output[0] != 0 ? output[0] : m->name;
    d.name = atomName(c, m->name);
    d.pixelFrame = {{double(m->x), double(m->y)}, {double(m->width), double(m->height)}};
    d.isPrimary = m->primary != 0;
    d.scaleFactor = scale;
    return d;
}

// The display marked primary; when none is, the largest display at the root's origin, where the
// primary sits on most setups, else the first. `displays` is not empty.
std::vector<DisplayInfo>::iterator primaryDisplay(std::vector<DisplayInfo>& displays) {
    const auto marked = std::find_if(displays.begin(), displays.end(), [](const DisplayInfo& d) { return d.isPrimary; });
    if (marked != displays.end()) return marked;
    const auto area = [](const DisplayInfo& d) { return d.pixelFrame.size.width * d.pixelFrame.size.height; };
    auto primary = displays.begin();
    for (auto it = displays.begin(); it != displays.end(); ++it) {
        const bool atOrigin = it->pixelFrame.origin == Point{0, 0};
        const bool primaryAtOrigin = primary->pixelFrame.origin == Point{0, 0};
        if (atOrigin && (!primaryAtOrigin || area(*it) > area(*primary))) primary = it;
    }
    return primary;
}

// The RandR monitors of the screen (RandR 1.5); empty without them.
std::vector<DisplayInfo> randrMonitors(xcb_connection_t* c, xcb_window_t root, double scale) {
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (!randr || !randr->present) return {};
    XcbReply<xcb_randr_query_version_reply_t> version(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    if (!version || (version->major_version <= 1 && version->minor_version < 5)) return {};
    XcbReply<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
    if (!monitors) return {};
    std::vector<DisplayInfo> displays;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem; xcb_randr_monitor_info_next(&it))
        displays.push_back(displayOfMonitor(c, it.data, scale));
    return displays;
}

}  // namespace

namespace x11 {

double scaleFactorFromResources(std::string_view resources) {
    constexpr std::string_view key = "Xft.dpi:";
    std::size_t at = 0;
    while ((at = resources.find(key, at)) != std::string_view::npos) {
        if (at != 0 && resources[at - 1] != '\n') {
            at += key.size();
            continue;
        }
        std::size_t begin = at + key.size();
        while (begin < resources.size() && (resources[begin] == ' ' || resources[begin] == '\t')) ++begin;
        double dpi = 0;
        const auto result = std::from_chars(resources.data() + begin, resources.data() + resources.size(), dpi);
        if (result.ec != std::errc() || !std::isfinite(dpi) || dpi <= 0) return 1;
        return std::max(1.0, dpi / 96.0);
    }
    return 1;
}

std::vector<DisplayInfo> queryDisplays(xcb_connection_t* c, uint32_t root, int screenWidth, int screenHeight) {
    const xcb_atom_t resourceManager = internAtom(c, "RESOURCE_MANAGER", true);
    const double scale = scaleFactorFromResources(propertyText(c, root, resourceManager, XCB_ATOM_STRING));

    std::vector<DisplayInfo> displays = randrMonitors(c, root, scale);
    if (displays.empty()) {
        DisplayInfo whole;
        whole.displayId = root;
        whole.name = "screen";
        whole.pixelFrame = {{0, 0}, {double(screenWidth), double(screenHeight)}};
        whole.scaleFactor = scale;
        displays.push_back(whole);
    }
    const auto primary = primaryDisplay(displays);
    primary->isPrimary = true;
    std::rotate(displays.begin(), primary, primary + 1);

    const X11CoordinateSpace space = coordinateSpaceOf(displays);
    for (auto& d : displays) d.frame = space.globalRectFromPixels(d.pixelFrame);
    return displays;
}

X11CoordinateSpace coordinateSpaceOf(const std::vector<DisplayInfo>& displays) {
    if (displays.empty()) return {};
    return X11CoordinateSpace(displays.front().pixelFrame, displays.front().scaleFactor);
}

}  // namespace x11

struct X11ScreenInventory::Connection {
    x11::XcbConnectionPtr connection;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t clientListStacking = XCB_ATOM_NONE;
    xcb_atom_t clientList = XCB_ATOM_NONE;
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    xcb_atom_t netWmPid = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowType = XCB_ATOM_NONE;
    xcb_atom_t netWmState = XCB_ATOM_NONE;
    xcb_atom_t skipTaskbar = XCB_ATOM_NONE;
    std::vector<std::pair<xcb_atom_t, WindowType>> windowTypes;   // the types the server knows

    std::optional<WindowType> typeOf(const std::vector<xcb_atom_t>& types) const {
        for (xcb_atom_t atom : types)
            for (const auto& [known, type] : windowTypes)
                if (atom == known) return type;
        return std::nullopt;
    }
};

X11ScreenInventory::X11ScreenInventory(const char* displayName) : m_connection(std::make_unique<Connection>()) {
    xcb_screen_t* screen = nullptr;
    m_connection->connection = x11::connectToDisplay(displayName, &screen);
    xcb_connection_t* c = m_connection->connection.get();
    m_connection->root = screen->root;
    m_connection->clientListStacking = x11::internAtom(c, "_NET_CLIENT_LIST_STACKING", true);
    m_connection->clientList = x11::internAtom(c, "_NET_CLIENT_LIST", true);
    m_connection->netWmName = x11::internAtom(c, "_NET_WM_NAME");
    m_connection->utf8String = x11::internAtom(c, "UTF8_STRING");
    m_connection->netWmPid = x11::internAtom(c, "_NET_WM_PID");
    m_connection->netWmWindowType = x11::internAtom(c, "_NET_WM_WINDOW_TYPE");
    m_connection->netWmState = x11::internAtom(c, "_NET_WM_STATE");
    m_connection->skipTaskbar = x11::internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR", true);
    for (const auto& [type, name] : kWindowTypeAtoms)
        if (const xcb_atom_t atom = x11::internAtom(c, name); atom != XCB_ATOM_NONE)
            m_connection->windowTypes.emplace_back(atom, type);
}

X11ScreenInventory::~X11ScreenInventory() = default;

std::vector<DisplayInfo> X11ScreenInventory::displays() const {
    xcb_connection_t* c = m_connection->connection.get();
    const Rect screen = rootGeometry(c, m_connection->root);
    return x11::queryDisplays(c, m_connection->root, int(screen.size.width), int(screen.size.height));
}

X11CoordinateSpace X11ScreenInventory::coordinateSpace() const { return x11::coordinateSpaceOf(displays()); }

std::vector<WindowInfo> X11ScreenInventory::windows() const {
    const Connection& k = *m_connection;
    xcb_connection_t* c = k.connection.get();
    // The window manager makes its list atoms when it starts: an inventory made before then asks
    // for them again rather than seeing no windows for ever.
    const auto atom = [c](xcb_atom_t known, const char* name) {
        return known != XCB_ATOM_NONE ? known : x11::internAtom(c, name, true);
    };
    std::vector<xcb_window_t> clients = propertyWindows(c, k.root, atom(k.clientListStacking, "_NET_CLIENT_LIST_STACKING"));
    if (clients.empty()) clients = propertyWindows(c, k.root, atom(k.clientList, "_NET_CLIENT_LIST"));
    const X11CoordinateSpace space = coordinateSpace();

    // Every request for every window goes out before the first reply is read: the list costs one
    // round trip to the server instead of about ten a window (the picker reads it again after every
    // change on the desktop).
    struct Requests {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        std::optional<xcb_get_property_cookie_t> netName, name, wmClass, types, state, pid;
    };
    std::vector<Requests> requests;
    requests.reserve(clients.size());
    for (xcb_window_t w : clients)
        requests.push_back({xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                            xcb_translate_coordinates(c, w, k.root, 0, 0),
                            askProperty(c, w, k.netWmName, k.utf8String, kTextLength),
                            askProperty(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, kTextLength),
                            askProperty(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, kTextLength),
                            askProperty(c, w, k.netWmWindowType, XCB_ATOM_ATOM, 64),
                            k.skipTaskbar != XCB_ATOM_NONE ? askProperty(c, w, k.netWmState, XCB_ATOM_ATOM, 64) : std::nullopt,
                            askProperty(c, w, k.netWmPid, XCB_ATOM_CARDINAL, 1)});

    std::vector<WindowInfo> windows;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const Requests& r = requests[i];
        // Every reply is read, used or not: an unread one would stay queued on the connection.
        XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c, r.attributes, nullptr));
        XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, r.geometry, nullptr));
        XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, r.origin, nullptr));
        const PropertyReply netName = propertyReply(c, r.netName), name = propertyReply(c, r.name),
                            wmClassReply = propertyReply(c, r.wmClass), types = propertyReply(c, r.types),
                            state = propertyReply(c, r.state), pid = propertyReply(c, r.pid);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !geometry || !origin) continue;
        WindowInfo info;
        info.windowId = clients[i];
        info.title = textOf(netName);
        if (info.title.empty()) info.title = textOf(name);
        const std::string wmClass = textOf(wmClassReply);
        info.hasClass = !wmClass.empty();
        info.type = k.typeOf(itemsOf(types));
        const std::vector<uint32_t> states = itemsOf(state);
        info.skipsTaskbar = std::find(states.begin(), states.end(), k.skipTaskbar) != states.end();
        if (const auto split = wmClass.find('\0'); split != std::string::npos) {
            info.applicationName = wmClass.substr(split + 1);
            if (const auto end = info.applicationName.find('\0'); end != std::string::npos)
                info.applicationName.resize(end);
        }
        info.processId = static_cast<int>(cardinalOf(pid).value_or(0));
        info.pixelFrame = {{double(origin->dst_x), double(origin->dst_y)},
                           {double(geometry->width), double(geometry->height)}};
        info.frame = space.globalRectFromPixels(info.pixelFrame);
        windows.push_back(std::move(info));
    }
    return windows;
}

std::optional<X11ScreenInventory::TopLevelWindow> X11ScreenInventory::topLevelWindowAt(Point rootPixel) const {
    const Connection& k = *m_connection;
    xcb_connection_t* c = k.connection.get();
    XcbReply<xcb_translate_coordinates_reply_t> hit(xcb_translate_coordinates_reply(
        c,
        xcb_translate_coordinates(c, k.root, k.root, static_cast<int16_t>(std::lround(rootPixel.x)),
                                  static_cast<int16_t>(std::lround(rootPixel.y))),
        nullptr));
    if (!hit || hit->child == XCB_WINDOW_NONE) return std::nullopt;
    TopLevelWindow top{hit->child, std::nullopt};
    // With a window manager the top-level window is its frame: the client that names its process is
    // the frame itself or one of its first two levels of children.
    std::vector<xcb_window_t> level{hit->child};
    for (int depth = 0; depth < 3 && !level.empty() && !top.processId; ++depth) {
        std::vector<xcb_window_t> next;
        for (xcb_window_t w : level) {
            if (auto pid = propertyCardinal(c, w, k.netWmPid)) {
                top.processId = static_cast<int>(*pid);
                break;
            }
            XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
            if (!tree) continue;
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            next.insert(next.end(), children, children + xcb_query_tree_children_length(tree.get()));
        }
        level = std::move(next);
    }
    return top;
}

}  // namespace vorlane
