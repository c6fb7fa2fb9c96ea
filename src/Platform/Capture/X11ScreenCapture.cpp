#include "Platform/Capture/X11ScreenCapture.h"

#include "Core/L10n.h"
#include "Platform/Log.h"
#include "Platform/X11/X11Error.h"
#include "Platform/X11/XcbHandles.h"

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <pthread.h>
#include <sched.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorlane {

namespace {

using x11::XcbReply;

X11Error captureError(std::string logText) {
    return X11Error(X11Error::Reason::requestFailed,
                    L10n::string("capture.error.screen_lost", "The screen can no longer be captured."), std::move(logText));
}

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    PixelRect intersected(const PixelRect& o) const {
        const int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        const int x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
        return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
};

// A System V shared-memory segment attached to the X server; removed as soon as both sides hold it,
// so that nothing is left behind if the program dies.
// The connection is shared: a pooled frame may outlive the capture that grabbed it.
class ShmSegment {
public:
    ShmSegment(std::shared_ptr<xcb_connection_t> connection, std::size_t bytes)
        : m_connection(std::move(connection)), m_bytes(bytes) {
        xcb_connection_t* c = m_connection.get();
        m_id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (m_id < 0) throw captureError("shmget failed: " + std::string(std::strerror(errno)));
        void* address = ::shmat(m_id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            ::shmctl(m_id, IPC_RMID, nullptr);
            throw captureError("shmat failed");
        }
        m_data = static_cast<uint8_t*>(address);
        m_segment = xcb_generate_id(c);
        XcbReply<xcb_generic_error_t> error(xcb_request_check(c, xcb_shm_attach_checked(c, m_segment, static_cast<uint32_t>(m_id), 0)));
        ::shmctl(m_id, IPC_RMID, nullptr);
        if (error) {
            ::shmdt(m_data);
            throw captureError("the X server cannot attach shared memory");
        }
    }
    ~ShmSegment() {
        xcb_shm_detach(m_connection.get(), m_segment);
        xcb_flush(m_connection.get());
        ::shmdt(m_data);
    }
    uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_bytes; }
    xcb_shm_seg_t segment() const { return m_segment; }

private:
    std::shared_ptr<xcb_connection_t> m_connection;
    std::size_t m_bytes;
    int m_id = -1;
    uint8_t* m_data = nullptr;
    xcb_shm_seg_t m_segment = 0;
};

struct TopLevel {
    xcb_window_t window = 0;
    PixelRect rect;   // outer rectangle, border included, root pixels
    bool own = false;
};

// The mapped top-level windows of the root, in stacking order, with those of this process marked.
std::vector<TopLevel> readTopLevels(xcb_connection_t* c, xcb_window_t root, xcb_atom_t netWmPid, pid_t ownPid) {
    std::vector<TopLevel> topLevels;
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree) return topLevels;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int n = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> attributes(static_cast<std::size_t>(n));
    std::vector<xcb_get_geometry_cookie_t> geometry(static_cast<std::size_t>(n));
    std::vector<xcb_get_property_cookie_t> pid(static_cast<std::size_t>(n));
    std::vector<xcb_query_tree_cookie_t> subtree(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        attributes[i] = xcb_get_window_attributes(c, children[i]);
        geometry[i] = xcb_get_geometry(c, children[i]);
        pid[i] = xcb_get_property(c, 0, children[i], netWmPid, XCB_ATOM_CARDINAL, 0, 1);
        subtree[i] = xcb_query_tree(c, children[i]);
    }
    std::vector<std::pair<std::size_t, xcb_get_property_cookie_t>> clientPids;
    for (int i = 0; i < n; ++i) {
        XcbReply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(c, attributes[i], nullptr));
        XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometry[i], nullptr));
        XcbReply<xcb_get_property_reply_t> p(xcb_get_property_reply(c, pid[i], nullptr));
        XcbReply<xcb_query_tree_reply_t> t(xcb_query_tree_reply(c, subtree[i], nullptr));
        if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class == XCB_WINDOW_CLASS_INPUT_ONLY) continue;
        TopLevel top;
        top.window = children[i];
        top.rect = {g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width};
        if (p && xcb_get_property_value_length(p.get()) == 4)
            top.own = *static_cast<const uint32_t*>(xcb_get_property_value(p.get())) == static_cast<uint32_t>(ownPid);
        topLevels.push_back(top);
        if (!top.own && t) {   // a window manager's frame: the client inside names the process
            const xcb_window_t* inner = xcb_query_tree_children(t.get());
            for (int k = 0; k < xcb_query_tree_children_length(t.get()); ++k)
                clientPids.emplace_back(topLevels.size() - 1, xcb_get_property(c, 0, inner[k], netWmPid, XCB_ATOM_CARDINAL, 0, 1));
        }
    }
    for (auto& [index, cookie] : clientPids) {
        XcbReply<xcb_get_property_reply_t> p(xcb_get_property_reply(c, cookie, nullptr));
        if (p && xcb_get_property_value_length(p.get()) == 4 &&
            *static_cast<const uint32_t*>(xcb_get_property_value(p.get())) == static_cast<uint32_t>(ownPid))
            topLevels[index].own = true;
    }
    return topLevels;
}

// Keeps the list of top-level windows fresh on a connection and a thread of its own, so that the
// capture thread never waits for the round trips: it takes the newest list when there is one.
class TopLevelWatcher {
public:
    TopLevelWatcher(const std::string& displayName, xcb_atom_t netWmPid, pid_t ownPid) {
        xcb_screen_t* screen = nullptr;
        m_connection = x11::connectToDisplay(displayName.empty() ? nullptr : displayName.c_str(), &screen);
        m_root = screen->root;
        m_thread = std::jthread([this, netWmPid, ownPid](std::stop_token stop) {
            while (!stop.stop_requested() && !xcb_connection_has_error(m_connection.get())) {
                auto list = readTopLevels(m_connection.get(), m_root, netWmPid, ownPid);
                std::unique_lock lock(m_mutex);
                m_latest = std::move(list);
                m_fresh = true;
                m_wake.wait_for(lock, stop, std::chrono::milliseconds(200), [] { return false; });
            }
        });
    }
    // Capture thread: swaps in the newest list when one came since the last call.
    void takeNewest(std::vector<TopLevel>& into) {
        std::lock_guard lock(m_mutex);
        if (!m_fresh) return;
        into.swap(m_latest);
        m_fresh = false;
    }

private:
    x11::XcbConnectionPtr m_connection;
    xcb_window_t m_root = 0;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::vector<TopLevel> m_latest;
    bool m_fresh = false;
    std::jthread m_thread;   // last: joined before the connection closes
};

// The grab must keep its pace on a loaded machine, and it costs a millisecond or two a frame before
// the thread sleeps again: it asks for the lowest round-robin real-time priority, else a raised nice
// level, else runs as it is. The encoder stays at normal priority: on a busy machine it is the one
// that gives way.
void raiseCaptureThreadPriority() {
    sched_param param{};
    param.sched_priority = std::max(1, sched_get_priority_min(SCHED_RR));
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0) {
        Log::capture().info("Capture thread runs at real-time priority");
        return;
    }
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), -10) == 0) {
        Log::capture().info("Capture thread runs at nice level -10");
        return;
    }
    Log::capture().info("Capture thread keeps normal priority (the system refused a higher one)");
}

}  // namespace

struct X11ScreenCapture::State {
    std::shared_ptr<xcb_connection_t> connection;
    std::string displayName;
    xcb_screen_t* screen = nullptr;
    uint8_t damageEventBase = 0;
    xcb_atom_t netWmPid = XCB_ATOM_NONE;

    ScreenCaptureSource source;
    FrameHandler onFrame;
    StopHandler onStop;

    mutable std::mutex statisticsMutex;
    Statistics statistics;
    mutable std::mutex requestMutex;   // the capture thread and cursorImage() share the connection
};

X11ScreenCapture::X11ScreenCapture(const char* displayName) : m_state(std::make_unique<State>()) {
    auto& s = *m_state;
    s.connection = std::shared_ptr<xcb_connection_t>(x11::connectToDisplay(displayName, &s.screen).release(),
                                                     x11::XcbConnectionDeleter{});
    s.displayName = displayName ? displayName : "";
    xcb_connection_t* c = s.connection.get();
    auto require = [&](const xcb_extension_t* extension, const char* name) {
        const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, const_cast<xcb_extension_t*>(extension));
        if (!data || !data->present)
            throw X11Error(X11Error::Reason::missingExtension,
                           L10n::string("capture.error.extension_missing", "The X server cannot capture the screen."),
                           std::string("the X server lacks ") + name);
        return data;
    };
    require(&xcb_shm_id, "MIT-SHM");
    require(&xcb_composite_id, "Composite");
    s.damageEventBase = require(&xcb_damage_id, "DAMAGE")->first_event;
    require(&xcb_xfixes_id, "XFIXES");
    XcbReply<xcb_shm_query_version_reply_t>(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
    XcbReply<xcb_composite_query_version_reply_t>(
        xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    XcbReply<xcb_damage_query_version_reply_t>(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    XcbReply<xcb_xfixes_query_version_reply_t>(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    s.netWmPid = x11::internAtom(c, "_NET_WM_PID");
}

X11ScreenCapture::~X11ScreenCapture() { stop(); }

void X11ScreenCapture::start(const ScreenCaptureSource& source, FrameHandler onFrame, StopHandler onStop) {
    stop();
    auto& s = *m_state;
    xcb_connection_t* c = s.connection.get();
    if (xcb_connection_has_error(c)) throw captureError("the X server connection is closed");
    if (source.kind == ScreenCaptureSource::Kind::window) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, source.windowId), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            throw captureError("window " + std::to_string(source.windowId) + " is not on screen");
    } else if (source.rootPixels.size.width < 1 || source.rootPixels.size.height < 1) {
        throw captureError("empty capture rectangle");
    }
    s.source = source;
    s.source.frameRate = std::clamp(source.frameRate, 1, 240);
    s.source.bufferCount = std::clamp(source.bufferCount, 2, 64);
    s.onFrame = std::move(onFrame);
    s.onStop = std::move(onStop);
    {
        std::lock_guard lock(s.statisticsMutex);
        s.statistics = {};
    }
    m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
}

void X11ScreenCapture::stop() {
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

X11ScreenCapture::Statistics X11ScreenCapture::statistics() const {
    std::lock_guard lock(m_state->statisticsMutex);
    return m_state->statistics;
}

X11ScreenCapture::CursorImage X11ScreenCapture::cursorImage() const {
    std::lock_guard lock(m_state->requestMutex);
    xcb_connection_t* c = m_state->connection.get();
    CursorImage out;
    XcbReply<xcb_xfixes_get_cursor_image_and_name_reply_t> reply(xcb_xfixes_get_cursor_image_and_name_reply(
        c, xcb_xfixes_get_cursor_image_and_name(c), nullptr));
    if (!reply) return out;
    out.width = reply->width;
    out.height = reply->height;
    out.hotspotX = reply->xhot;
    out.hotspotY = reply->yhot;
    const uint32_t* pixels = xcb_xfixes_get_cursor_image_and_name_cursor_image(reply.get());
    out.argb.assign(pixels, pixels + static_cast<std::size_t>(reply->width) * reply->height);
    const char* name = xcb_xfixes_get_cursor_image_and_name_name(reply.get());
    out.name.assign(name, static_cast<std::size_t>(xcb_xfixes_get_cursor_image_and_name_name_length(reply.get())));
    return out;
}

void X11ScreenCapture::run(std::stop_token stop) {
    auto& s = *m_state;
    xcb_connection_t* c = s.connection.get();
    const xcb_window_t root = s.screen->root;
    const bool isWindow = s.source.kind == ScreenCaptureSource::Kind::window;
    const pid_t ownPid = ::getpid();

    auto fail = [&](std::exception_ptr error) {
        if (s.onStop) s.onStop(error);
    };
    raiseCaptureThreadPriority();

    try {
        PixelRect area;
        xcb_drawable_t drawable = root;
        xcb_pixmap_t windowPixmap = XCB_NONE;
        const xcb_damage_damage_t damage = xcb_generate_id(c);
        {
            std::lock_guard lock(s.requestMutex);
            if (isWindow) {
                const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(c, s.source.windowId, XCB_CW_EVENT_MASK, &events);
                xcb_composite_redirect_window(c, s.source.windowId, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
                xcb_damage_create(c, damage, s.source.windowId, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            } else {
                area = {static_cast<int>(s.source.rootPixels.origin.x), static_cast<int>(s.source.rootPixels.origin.y),
                        static_cast<int>(s.source.rootPixels.size.width), static_cast<int>(s.source.rootPixels.size.height)};
                area = area.intersected({0, 0, s.screen->width_in_pixels, s.screen->height_in_pixels});
                if (area.empty()) throw captureError("the capture rectangle lies outside the screen");
                // Every top-level window keeps its own pixels off screen, so that the windows under
                // one of ours can be put together without it.
                if (s.source.excludeOwnWindows)
                    xcb_composite_redirect_subwindows(c, root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
                xcb_damage_create(c, damage, root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            }
            xcb_flush(c);
        }

        auto windowArea = [&]() -> PixelRect {
            XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, s.source.windowId), nullptr));
            if (!g) return {};
            return {0, 0, g->width, g->height};
        };
        auto nameWindowPixmap = [&] {
            if (windowPixmap != XCB_NONE) xcb_free_pixmap(c, windowPixmap);
            windowPixmap = xcb_generate_id(c);
            xcb_composite_name_window_pixmap(c, s.source.windowId, windowPixmap);
            drawable = windowPixmap;
        };
        if (isWindow) {
            std::lock_guard lock(s.requestMutex);
            area = windowArea();
            if (area.empty()) throw captureError("the window has no size");
            nameWindowPixmap();
        }

        // Frames are grabbed straight into pooled shared-memory buffers, one segment each, with
        // tightly packed rows as the server writes them. The segment of a buffer is found by its
        // address (capture thread only).
        std::unordered_map<const uint8_t*, xcb_shm_seg_t> segmentOf;
        std::shared_ptr<PixelBufferPool> pool;
        auto requestGrab = [&](xcb_shm_seg_t segment) {
            return xcb_shm_get_image(c, drawable, static_cast<int16_t>(isWindow ? 0 : area.x),
                                     static_cast<int16_t>(isWindow ? 0 : area.y), static_cast<uint16_t>(area.w),
                                     static_cast<uint16_t>(area.h), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0);
        };
        // A new segment is written once by the X server as it is made, outside any frame: the
        // server's first write into fresh shared memory maps and clears every page of it, which
        // took a frame's grab from ~1 ms to tens of milliseconds (the first frames of each take,
        // whose pictures then lay behind their times). The pool makes at most bufferCount of them,
        // on the capture thread with the request lock held.
        auto makePool = [&] {
            segmentOf.clear();
            const std::shared_ptr<xcb_connection_t> connection = s.connection;
            pool = PixelBufferPool::make(
                area.w, area.h,
                [&, connection](int width, int height) {
                    auto segment = std::make_shared<ShmSegment>(connection, static_cast<std::size_t>(width) * height * 4);
                    segmentOf[segment->data()] = segment->segment();
                    xcb_generic_error_t* rawError = nullptr;
                    XcbReply<xcb_shm_get_image_reply_t>(xcb_shm_get_image_reply(c, requestGrab(segment->segment()), &rawError));
                    XcbReply<xcb_generic_error_t> ignored(rawError);   // a window going away: its frame says so
                    return PixelBufferPool::ExternalStorage{segment->data(), static_cast<std::size_t>(width) * 4, segment};
                },
                static_cast<std::size_t>(s.source.bufferCount));
        };
        makePool();
        auto frameBytes = [&] { return static_cast<std::size_t>(area.w) * area.h * 4; };
        // Room for the parts of other windows when ours are left out, made when one of ours first
        // covers another.
        std::unique_ptr<ShmSegment> scratchSegment;

        std::vector<TopLevel> topLevels;
        std::unique_ptr<TopLevelWatcher> watcher;
        if (!isWindow && s.source.excludeOwnWindows) {
            {
                std::lock_guard lock(s.requestMutex);
                topLevels = readTopLevels(c, root, s.netWmPid, ownPid);   // for the first frame
            }
            watcher = std::make_unique<TopLevelWatcher>(s.displayName, s.netWmPid, ownPid);
        }

        // Puts together, inside `frame`, the windows under each of ours as if ours were not there.
        auto leaveOutOwnWindows = [&](uint8_t* frame) {
            uint8_t* scratch = nullptr;
            for (const TopLevel& own : topLevels) {
                if (!own.own) continue;
                const PixelRect hole = own.rect.intersected(area);
                if (hole.empty()) continue;
                for (int y = 0; y < hole.h; ++y)
                    std::memset(frame + (static_cast<std::size_t>(hole.y - area.y + y) * area.w + (hole.x - area.x)) * 4, 0,
                                static_cast<std::size_t>(hole.w) * 4);
                for (const TopLevel& below : topLevels) {
                    if (below.own) continue;
                    const PixelRect part = below.rect.intersected(hole);
                    if (part.empty()) continue;
                    if (!scratchSegment) scratchSegment = std::make_unique<ShmSegment>(s.connection, frameBytes());
                    scratch = scratchSegment->data();
                    const xcb_pixmap_t pixmap = xcb_generate_id(c);
                    xcb_composite_name_window_pixmap(c, below.window, pixmap);
                    XcbReply<xcb_shm_get_image_reply_t> image(xcb_shm_get_image_reply(
                        c,
                        xcb_shm_get_image(c, pixmap, static_cast<int16_t>(part.x - below.rect.x),
                                          static_cast<int16_t>(part.y - below.rect.y), static_cast<uint16_t>(part.w),
                                          static_cast<uint16_t>(part.h), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                          scratchSegment->segment(), 0),
                        nullptr));
                    xcb_free_pixmap(c, pixmap);
                    if (!image) continue;
                    for (int y = 0; y < part.h; ++y)
                        std::memcpy(frame + (static_cast<std::size_t>(part.y - area.y + y) * area.w + (part.x - area.x)) * 4,
                                    scratch + static_cast<std::size_t>(y) * part.w * 4, static_cast<std::size_t>(part.w) * 4);
                }
            }
        };

        const int64_t period = 1'000'000'000 / s.source.frameRate;
        int64_t next = HostTime::now().nanoseconds;
        bool changed = true;   // the first tick always gives a frame
        while (!stop.stop_requested()) {
            next += period;
            const int64_t nowNs = HostTime::now().nanoseconds;
            if (next < nowNs - period) next = nowNs;   // fell behind: no burst to catch up
            timespec until{static_cast<time_t>(next / 1'000'000'000), static_cast<long>(next % 1'000'000'000)};
            while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {}
            if (stop.stop_requested()) break;

            std::lock_guard lock(s.requestMutex);
            bool resized = false;
            while (XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
                const uint8_t type = event->response_type & 0x7f;
                if (type == s.damageEventBase + XCB_DAMAGE_NOTIFY) changed = true;
                else if (isWindow && type == XCB_DESTROY_NOTIFY)
                    throw captureError("the captured window was closed");
                else if (isWindow && type == XCB_UNMAP_NOTIFY)
                    changed = false;   // hidden: nothing to grab until it is mapped again
                else if (isWindow && (type == XCB_CONFIGURE_NOTIFY || type == XCB_MAP_NOTIFY)) {
                    resized = true;
                    changed = true;
                }
            }
            if (xcb_connection_has_error(c)) throw captureError("the connection to the X server was lost");
            {
                std::lock_guard stats(s.statisticsMutex);
                ++s.statistics.ticks;
                if (!changed) ++s.statistics.idleTicks;
            }
            if (!changed) continue;
            if (resized) {
                const PixelRect now = windowArea();
                if (now.empty()) {
                    changed = false;
                    continue;
                }
                area = now;
                nameWindowPixmap();
                makePool();
                scratchSegment.reset();
            }
            // Every buffer still out: the encoder is behind. The change stays pending, so the next
            // tick grabs the newest picture; the grab is not queued here.
            PixelBufferRef target = pool->tryAcquire();
            if (!target) {
                std::lock_guard stats(s.statisticsMutex);
                ++s.statistics.framesWithoutBuffer;
                continue;
            }
            changed = false;
            xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);
            if (watcher) watcher->takeNewest(topLevels);

            const HostTime grabbedAt = HostTime::now();
            xcb_generic_error_t* rawError = nullptr;
            XcbReply<xcb_shm_get_image_reply_t> image(
                xcb_shm_get_image_reply(c, requestGrab(segmentOf.at(target->data())), &rawError));
            XcbReply<xcb_generic_error_t> error(rawError);
            if (xcb_connection_has_error(c)) throw captureError("the connection to the X server was lost");
            if (!image) continue;   // a window being unmapped or resized: the next change brings a frame
            if (!isWindow && s.source.excludeOwnWindows) leaveOutOwnWindows(target->data());
            {
                std::lock_guard stats(s.statisticsMutex);
                ++s.statistics.frames;
            }
            if (s.onFrame) {
                const uint8_t* pixels = target->data();
                s.onFrame({pixels, area.w, area.h, target->bytesPerRow(), grabbedAt, std::move(target)});
            }
        }
        {
            std::lock_guard lock(s.requestMutex);
            xcb_damage_destroy(c, damage);
            if (windowPixmap != XCB_NONE) xcb_free_pixmap(c, windowPixmap);
            if (isWindow) xcb_composite_unredirect_window(c, s.source.windowId, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
            else if (s.source.excludeOwnWindows)
                xcb_composite_unredirect_subwindows(c, root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
            watcher.reset();
            scratchSegment.reset();
            pool.reset();   // buffers still held elsewhere detach when their last reference goes
            xcb_flush(c);
        }
    } catch (const std::exception& e) {
        Log::capture().error("Screen capture stopped: %s", e);
        fail(std::current_exception());
    }
}

}  // namespace vorlane
