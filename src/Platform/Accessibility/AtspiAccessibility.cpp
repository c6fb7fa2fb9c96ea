#include "Platform/Accessibility/AtspiAccessibility.h"

#include "Core/HostTime.h"
#include "Platform/Accessibility/AtspiRoles.h"
#include "Platform/Accessibility/GErrorSlot.h"
#include "Platform/Log.h"
#include "Platform/X11/XcbHandles.h"

#include <atspi/atspi.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace vorlane {

namespace {

constexpr int kCallTimeoutMs = 150;            // each D-Bus call to an application
constexpr int kStartupGraceMs = 1000;          // for applications still starting
constexpr int kMaxPendingQueries = 8;          // more are refused at once
constexpr auto kQueryBudget = std::chrono::milliseconds(300);   // one query's calls together
constexpr int kMaxDepth = 64;                  // elements below a window
constexpr int kMaxChildrenSearched = 64;       // children looked at when the toolkit's answer is off the screen
constexpr int kFocusSearchNodes = 400;         // elements looked at when searching for the focus
constexpr unsigned kFocusRecheckMs = 250;      // how often a focused element is checked to still have it
constexpr auto kFocusSearchInterval = std::chrono::milliseconds(500);   // searches while no focus is known
constexpr auto kUnresponsiveRecheckInterval = std::chrono::seconds(2);   // focused application not answering

// Owns one reference of a GObject (accessibles, interfaces, state sets).
template <class T> class GRef {
public:
    GRef() = default;
    explicit GRef(T* object) : m_object(object) {}
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
    GRef(GRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GRef& operator=(GRef&& other) noexcept {
        if (this != &other) reset(std::exchange(other.m_object, nullptr));
        return *this;
    }
    ~GRef() { reset(); }
    void reset(T* object = nullptr) {
        if (m_object) g_object_unref(m_object);
        m_object = object;
    }
    static GRef retain(T* object) { return GRef(object ? static_cast<T*>(g_object_ref(object)) : nullptr); }
    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

// Owns what GLib hands over with a release function of its own: memory from g_malloc (strings,
// rectangles, ranges), main contexts, loops and sources.
template <auto Release> struct GRelease {
    template <class T> void operator()(T* object) const noexcept { Release(object); }
};
template <class T> using GMemory = std::unique_ptr<T, GRelease<&g_free>>;
using GMainContextPtr = std::unique_ptr<GMainContext, GRelease<&g_main_context_unref>>;
using GMainLoopPtr = std::unique_ptr<GMainLoop, GRelease<&g_main_loop_unref>>;
using GSourcePtr = std::unique_ptr<GSource, GRelease<&g_source_unref>>;
struct AtspiEventRelease {
    void operator()(AtspiEvent* event) const noexcept { g_boxed_free(ATSPI_TYPE_EVENT, event); }
};
using AtspiEventPtr = std::unique_ptr<AtspiEvent, AtspiEventRelease>;

std::optional<std::string> takeText(gchar* text) {
    const GMemory<gchar> owned(text);
    if (!owned || *owned == '\0') return std::nullopt;
    return std::string(owned.get());
}

bool hasState(AtspiAccessible* object, AtspiStateType state) {
    GRef<AtspiStateSet> states(atspi_accessible_get_state_set(object));
    return states && atspi_state_set_contains(states.get(), state);
}

std::optional<Rect> screenExtents(AtspiAccessible* object) {
    GRef<AtspiComponent> component(atspi_accessible_get_component_iface(object));
    if (!component) return std::nullopt;
    GErrorSlot error;
    const GMemory<AtspiRect> rect(atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, error.out()));
    if (!rect || error.failed()) return std::nullopt;
    return Rect{{double(rect->x), double(rect->y)}, {double(std::max(0, rect->width)), double(std::max(0, rect->height))}};
}

class Deadline {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    explicit Deadline(std::chrono::steady_clock::duration budget) : m_end(std::chrono::steady_clock::now() + budget) {}
    // A budget from now, cut short by the caller's own deadline.
    Deadline(std::chrono::steady_clock::duration budget, TimePoint callerGivesUp) : Deadline(budget) {
        m_end = std::min(m_end, callerGivesUp);
    }
    bool expired() const { return std::chrono::steady_clock::now() >= m_end; }

private:
    std::chrono::steady_clock::time_point m_end;
};

// A result handed from the AT-SPI thread to a caller that may have stopped waiting.
template <class T> struct Handoff {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<T> value;
    bool done = false;

    void finish(std::optional<T> result) {
        {
            std::lock_guard lock(mutex);
            value = std::move(result);
            done = true;
        }
        ready.notify_all();
    }
    std::optional<T> wait(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex);
        if (!ready.wait_for(lock, timeout, [this] { return done; })) return std::nullopt;
        return std::move(value);
    }
};

}  // namespace

struct AtspiAccessibility::Impl {
    mutable std::mutex statusMutex;   // guards status, context and loop
    mutable std::condition_variable statusChanged;
    Status status = Status::connecting;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;

    std::atomic<int> pending{0};
    std::atomic<bool> passwordFocused{false};

    // AT-SPI thread only.
    GRef<AtspiAccessible> focused;
    GRef<AtspiEventListener> focusListener;
    std::chrono::steady_clock::time_point lastFocusSearch;
    std::chrono::steady_clock::time_point focusRecheckResumes;

    std::mutex listenersMutex;   // held while listeners run
    std::map<ListenerId, PasswordFocusListener> listeners;
    ListenerId nextListener = 1;

    std::jthread thread;

    void run();
    bool post(std::function<void()> job, Deadline::TimePoint callerGivesUp, std::function<void()> dropped = {});
    void setStatus(Status s, GMainContext* ctx = nullptr, GMainLoop* l = nullptr);
    static void onFocusEvent(AtspiEvent* event, void* self);
    void focusChanged(AtspiAccessible* source, bool gained, int64_t arrivedAtNs);
    // `noticedAtNs`: when the news reached this process (before any question to the element).
    void setFocused(GRef<AtspiAccessible> element, int64_t noticedAtNs);
    void recheckFocus();
    void searchFocus(const Deadline& deadline);
    std::optional<AccessibleElement> findElementAt(Point rootPixel, std::optional<int> processId, const Deadline& deadline);
    static GRef<AtspiAccessible> childAt(AtspiAccessible* parent, int x, int y, const Deadline& deadline);
    std::optional<FocusedElement> describeFocus(const Deadline& deadline);
    AccessibleElement describe(AtspiAccessible* object);
};

AtspiAccessibility& AtspiAccessibility::shared() {
    static AtspiAccessibility instance;
    return instance;
}

AtspiAccessibility::AtspiAccessibility() : d(std::make_unique<Impl>()) {
    d->thread = std::jthread([impl = d.get()] { impl->run(); });
}

AtspiAccessibility::~AtspiAccessibility() {
    {
        std::lock_guard lock(d->statusMutex);
        if (d->status == Status::connecting) {
            // Still waiting for a bus that does not answer, at the exit of the process: leave the
            // thread (and what it uses) behind rather than hold the exit up.
            d->thread.detach();
            static_cast<void>(d.release());
            return;
        }
        if (d->loop) {
            g_main_context_invoke(
                d->context, [](gpointer loop) -> gboolean {
                    g_main_loop_quit(static_cast<GMainLoop*>(loop));
                    return G_SOURCE_REMOVE;
                },
                d->loop);
        }
    }
    if (d->thread.joinable()) d->thread.join();
}

void AtspiAccessibility::Impl::setStatus(Status s, GMainContext* ctx, GMainLoop* l) {
    {
        std::lock_guard lock(statusMutex);
        status = s;
        context = ctx;
        loop = l;
    }
    statusChanged.notify_all();
}

void AtspiAccessibility::Impl::run() {
    if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) {
        // Without a session bus libatspi would try to start one; there is no accessibility bus.
        Log::tracking().warning("No session bus: accessibility descriptions are not recorded");
        setStatus(Status::unavailable);
        return;
    }
    const GMainContextPtr contextOwner(g_main_context_new());
    GMainContext* ctx = contextOwner.get();
    g_main_context_push_thread_default(ctx);
    int init = 0;
    {
        // libatspi may look for the bus on the X server, opening a connection of its own.
        std::lock_guard lock(x11::connectionMutex());
        init = atspi_init();
    }
    if (init != 0 && init != 1) {
        Log::tracking().warning("The accessibility bus is not available (AT-SPI error %d): accessibility descriptions are not recorded",
                                init);
        g_main_context_pop_thread_default(ctx);
        setStatus(Status::unavailable);
        return;
    }
    atspi_set_main_context(ctx);
    atspi_set_timeout(kCallTimeoutMs, kStartupGraceMs);
    focusListener.reset(atspi_event_listener_new(&Impl::onFocusEvent, this, nullptr));
    GErrorSlot error;
    if (!atspi_event_listener_register(focusListener.get(), "object:state-changed:focused", error.out()))
        Log::tracking().warning("Focus changes cannot be followed over AT-SPI");
    searchFocus(Deadline(kQueryBudget));

    // Applications that quit, or windows that lose the focus to an application without
    // accessibility, send no focus change: check the focused element now and then.
    const GSourcePtr recheck(g_timeout_source_new(kFocusRecheckMs));
    g_source_set_callback(
        recheck.get(), [](gpointer self) -> gboolean {
            static_cast<Impl*>(self)->recheckFocus();
            return G_SOURCE_CONTINUE;
        },
        this, nullptr);
    g_source_attach(recheck.get(), ctx);

    const GMainLoopPtr mainLoop(g_main_loop_new(ctx, FALSE));
    setStatus(Status::available, ctx, mainLoop.get());
    g_main_loop_run(mainLoop.get());

    {
        std::lock_guard lock(statusMutex);
        status = Status::unavailable;
        loop = nullptr;
    }
    g_source_destroy(recheck.get());
    atspi_event_listener_deregister(focusListener.get(), "object:state-changed:focused", nullptr);
    focusListener.reset();
    focused.reset();
    // Run what is still queued so that every waiting caller is answered.
    while (g_main_context_iteration(ctx, FALSE)) {
    }
    g_main_context_pop_thread_default(ctx);
}

bool AtspiAccessibility::Impl::post(std::function<void()> job, Deadline::TimePoint callerGivesUp,
                                   std::function<void()> dropped) {
    std::lock_guard lock(statusMutex);
    if (status != Status::available || !context) return false;
    if (pending.fetch_add(1) >= kMaxPendingQueries) {
        --pending;
        return false;
    }
    // A query whose caller has given up is not run: behind an application that does not answer,
    // such queries would hold up every later one.
    auto* heap = new std::function<void()>([this, job = std::move(job), dropped = std::move(dropped), callerGivesUp] {
        if (std::chrono::steady_clock::now() < callerGivesUp) job();
        else if (dropped) dropped();
        --pending;
    });
    g_main_context_invoke_full(
        context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    return true;
}

void AtspiAccessibility::Impl::onFocusEvent(AtspiEvent* event, void* self) {
    const AtspiEventPtr owned(event);   // the listener is handed the event to free
    // Timed on arrival: asking the element its role is another round trip to a possibly busy client.
    const int64_t arrivedAt = monotonicNowNs();
    if (owned->source) static_cast<Impl*>(self)->focusChanged(owned->source, owned->detail1 != 0, arrivedAt);
}

void AtspiAccessibility::Impl::focusChanged(AtspiAccessible* source, bool gained, int64_t arrivedAtNs) {
    if (gained) setFocused(GRef<AtspiAccessible>::retain(source), arrivedAtNs);
    else if (focused.get() == source) setFocused({}, arrivedAtNs);
}

void AtspiAccessibility::Impl::setFocused(GRef<AtspiAccessible> element, int64_t noticedAt) {
    bool password = false;
    if (element) {
        GErrorSlot error;
        password = atspi_accessible_get_role(element.get(), error.out()) == ATSPI_ROLE_PASSWORD_TEXT;
    }
    focused = std::move(element);
    if (passwordFocused.exchange(password) == password) return;
    std::lock_guard lock(listenersMutex);
    for (auto& [id, listener] : listeners) listener(password, noticedAt);
}

void AtspiAccessibility::Impl::recheckFocus() {
    if (focused) {
        const auto asked = std::chrono::steady_clock::now();
        if (asked < focusRecheckResumes) return;
        GRef<AtspiStateSet> states(atspi_accessible_get_state_set(focused.get()));
        if (!states && std::chrono::steady_clock::now() - asked >= std::chrono::milliseconds(kCallTimeoutMs)) {
            // The focused application does not answer (frozen, or stopped in a debugger): it keeps
            // the focus, a password field included, and is asked again only now and then so that
            // it does not hold up the queries about other applications.
            focusRecheckResumes = asked + kUnresponsiveRecheckInterval;
            return;
        }
        if (!states || !atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED)) setFocused({}, monotonicNowNs());
        return;
    }
    // An application that starts with the focus in a field announces it before it knows anyone
    // listens: look for the focus while none is known.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastFocusSearch < kFocusSearchInterval) return;
    lastFocusSearch = now;
    searchFocus(Deadline(kQueryBudget));
}

void AtspiAccessibility::Impl::searchFocus(const Deadline& deadline) {
    // Breadth first through the active windows of every application, for an element that says it
    // has the focus: used before any focus change has been seen.
    GRef<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return;
    std::deque<GRef<AtspiAccessible>> queue;
    GErrorSlot error;
    const int apps = atspi_accessible_get_child_count(desktop.get(), error.out());
    for (int i = 0; i < apps && !deadline.expired(); ++i) {
        GRef<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, error.out()));
        if (!app) continue;
        const int windows = atspi_accessible_get_child_count(app.get(), error.out());
        for (int w = 0; w < windows; ++w) {
            GRef<AtspiAccessible> window(atspi_accessible_get_child_at_index(app.get(), w, error.out()));
            if (window && hasState(window.get(), ATSPI_STATE_ACTIVE)) queue.push_back(std::move(window));
        }
    }
    for (int visited = 0; !queue.empty() && visited < kFocusSearchNodes && !deadline.expired(); ++visited) {
        GRef<AtspiAccessible> node = std::move(queue.front());
        queue.pop_front();
        GRef<AtspiStateSet> states(atspi_accessible_get_state_set(node.get()));
        if (!states) continue;
        if (atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED)) {
            setFocused(std::move(node), monotonicNowNs());
            return;
        }
        if (!atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING) ||
            atspi_state_set_contains(states.get(), ATSPI_STATE_MANAGES_DESCENDANTS))
            continue;
        const int children = atspi_accessible_get_child_count(node.get(), error.out());
        for (int c = 0; c < children && c < 200; ++c)
            if (GRef<AtspiAccessible> child(atspi_accessible_get_child_at_index(node.get(), c, error.out())); child)
                queue.push_back(std::move(child));
    }
}

AccessibleElement AtspiAccessibility::Impl::describe(AtspiAccessible* object) {
    AccessibleElement element;
    GErrorSlot error;
    const AtspiRole role = atspi_accessible_get_role(object, error.out());
    if (error.failed() || role == ATSPI_ROLE_INVALID) {
        element.role = "Unknown";
    } else {
        const bool textRole = role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_ENTRY || role == ATSPI_ROLE_EDITBAR ||
                              role == ATSPI_ROLE_AUTOCOMPLETE;
        element.role = roleNameForAtspiRole(role, textRole && hasState(object, ATSPI_STATE_MULTI_LINE));
    }
    element.title = takeText(atspi_accessible_get_name(object, error.out()));
    element.pixelFrame = screenExtents(object).value_or(Rect{});
    GRef<AtspiAccessible> application(atspi_accessible_get_application(object, error.out()));
    if (application) element.applicationName = takeText(atspi_accessible_get_name(application.get(), error.out()));
    return element;
}

std::optional<AccessibleElement> AtspiAccessibility::Impl::findElementAt(Point rootPixel, std::optional<int> processId,
                                                                         const Deadline& deadline) {
    const int x = static_cast<int>(std::lround(rootPixel.x));
    const int y = static_cast<int>(std::lround(rootPixel.y));
    auto contains = [x, y](const Rect& r) { return x >= r.minX() && x < r.maxX() && y >= r.minY() && y < r.maxY(); };

    GRef<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) return std::nullopt;
    GErrorSlot error;
    GRef<AtspiAccessible> best;
    bool bestActive = false;
    const int apps = atspi_accessible_get_child_count(desktop.get(), error.out());
    for (int i = 0; i < apps && !deadline.expired() && !bestActive; ++i) {
        GRef<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, error.out()));
        if (!app) continue;
        // Only the application whose window is on top there: another one's element under it (say
        // below a terminal without accessibility) is not what the pointer is over.
        if (processId && int(atspi_accessible_get_process_id(app.get(), error.out())) != *processId) continue;
        const int windows = atspi_accessible_get_child_count(app.get(), error.out());
        for (int w = 0; w < windows && !deadline.expired(); ++w) {
            GRef<AtspiAccessible> window(atspi_accessible_get_child_at_index(app.get(), w, error.out()));
            if (!window) continue;
            GRef<AtspiStateSet> states(atspi_accessible_get_state_set(window.get()));
            if (!states || !atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING)) continue;
            const auto frame = screenExtents(window.get());
            if (!frame || !contains(*frame)) continue;
            const bool active = atspi_state_set_contains(states.get(), ATSPI_STATE_ACTIVE);
            if (!best || (active && !bestActive)) {
                best = std::move(window);
                bestActive = active;
            }
            if (bestActive) break;
        }
    }
    if (!best) return std::nullopt;

    // The element at a point is only the direct child that holds it: go down until none is left.
    GRef<AtspiAccessible> current = std::move(best);
    for (int depth = 0; depth < kMaxDepth && !deadline.expired(); ++depth) {
        GRef<AtspiAccessible> child = childAt(current.get(), x, y, deadline);
        if (!child) break;
        current = std::move(child);
    }
    return describe(current.get());
}

GRef<AtspiAccessible> AtspiAccessibility::Impl::childAt(AtspiAccessible* parent, int x, int y, const Deadline& deadline) {
    // Toolkits answer with children that are not on the screen: a notebook's hidden pages (placed
    // at the far negative corner) or a page below the tab that was asked about. Only a child that
    // is showing and holds the point is taken.
    auto onScreenAt = [x, y](AtspiAccessible* object) {
        if (!hasState(object, ATSPI_STATE_SHOWING)) return false;
        const auto frame = screenExtents(object);
        return frame && x >= frame->minX() && x < frame->maxX() && y >= frame->minY() && y < frame->maxY();
    };
    GErrorSlot error;
    GRef<AtspiComponent> component(atspi_accessible_get_component_iface(parent));
    if (!component) return {};
    GRef<AtspiAccessible> answer(
        atspi_component_get_accessible_at_point(component.get(), x, y, ATSPI_COORD_TYPE_SCREEN, error.out()));
    if (answer && answer.get() != parent && onScreenAt(answer.get())) return answer;
    if (!answer || answer.get() == parent) return {};
    // The toolkit named a child off the screen: one of the others may still hold the point.
    const int children = atspi_accessible_get_child_count(parent, error.out());
    for (int i = 0; i < children && i < kMaxChildrenSearched && !deadline.expired(); ++i) {
        GRef<AtspiAccessible> child(atspi_accessible_get_child_at_index(parent, i, error.out()));
        if (child && child.get() != answer.get() && onScreenAt(child.get())) return child;
    }
    return {};
}

std::optional<FocusedElement> AtspiAccessibility::Impl::describeFocus(const Deadline& deadline) {
    if (!focused || !hasState(focused.get(), ATSPI_STATE_FOCUSED)) searchFocus(deadline);
    if (!focused) return std::nullopt;
    AtspiAccessible* object = focused.get();
    FocusedElement result;
    result.role = describe(object).role;
    // Where the caret of a password field is tells how long the password is: not even asked.
    if (result.role == "AXSecureTextField") return result;
    GRef<AtspiText> text(atspi_accessible_get_text_iface(object));
    if (!text) return result;
    GErrorSlot error;
    int offset = -1;
    if (atspi_text_get_n_selections(text.get(), error.out()) > 0) {
        if (const GMemory<AtspiRange> range(atspi_text_get_selection(text.get(), 0, error.out())); range)
            offset = range->start_offset;
    }
    if (offset < 0) offset = atspi_text_get_caret_offset(text.get(), error.out());
    if (offset < 0 || error.failed()) return result;
    auto extents = [&](int at) -> std::optional<Rect> {
        const GMemory<AtspiRect> rect(
            atspi_text_get_character_extents(text.get(), at, ATSPI_COORD_TYPE_SCREEN, error.out()));
        if (!rect || error.failed() || (rect->width <= 0 && rect->height <= 0)) return std::nullopt;
        return Rect{{double(rect->x), double(rect->y)}, {double(rect->width), double(rect->height)}};
    };
    result.caretPixels = extents(offset);
    if (!result.caretPixels && offset > 0) {
        // After the last character there is no character to measure: the cell just right of the
        // last one stands for it.
        if (auto last = extents(offset - 1)) result.caretPixels = Rect{{last->maxX(), last->minY()}, last->size};
    }
    return result;
}

AtspiAccessibility::Status AtspiAccessibility::status() const {
    std::lock_guard lock(d->statusMutex);
    return d->status;
}

AtspiAccessibility::Status AtspiAccessibility::waitUntilReady(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(d->statusMutex);
    d->statusChanged.wait_for(lock, timeout, [this] { return d->status != Status::connecting; });
    return d->status;
}

std::optional<AccessibleElement> AtspiAccessibility::elementAt(Point rootPixel, std::optional<int> processId,
                                                               std::chrono::milliseconds timeout) {
    const auto givesUp = std::chrono::steady_clock::now() + timeout;
    auto handoff = std::make_shared<Handoff<AccessibleElement>>();
    const bool posted = d->post(
        [impl = d.get(), handoff, rootPixel, processId, givesUp] {
            handoff->finish(impl->findElementAt(rootPixel, processId, Deadline(kQueryBudget, givesUp)));
        },
        givesUp);
    if (!posted) return std::nullopt;
    return handoff->wait(timeout);
}

void AtspiAccessibility::elementAtAsync(std::function<std::optional<ElementQuery>()> locate,
                                        std::function<void(std::optional<AccessibleElement>)> done,
                                        std::chrono::milliseconds lifetime) {
    const auto givesUp = std::chrono::steady_clock::now() + lifetime;
    auto shared = std::make_shared<std::function<void(std::optional<AccessibleElement>)>>(std::move(done));
    const bool posted = d->post(
        [impl = d.get(), shared, locate = std::move(locate), givesUp] {
            const std::optional<ElementQuery> query = locate();
            (*shared)(query ? impl->findElementAt(query->rootPixel, query->processId, Deadline(kQueryBudget, givesUp))
                            : std::nullopt);
        },
        givesUp, [shared] { (*shared)(std::nullopt); });
    if (!posted) (*shared)(std::nullopt);
}

std::optional<FocusedElement> AtspiAccessibility::focusedElement(std::chrono::milliseconds timeout) {
    const auto givesUp = std::chrono::steady_clock::now() + timeout;
    auto handoff = std::make_shared<Handoff<FocusedElement>>();
    const bool posted = d->post(
        [impl = d.get(), handoff, givesUp] { handoff->finish(impl->describeFocus(Deadline(kQueryBudget, givesUp))); },
        givesUp);
    if (!posted) return std::nullopt;
    return handoff->wait(timeout);
}

bool AtspiAccessibility::passwordFieldFocused() const { return d->passwordFocused; }

AtspiAccessibility::ListenerId AtspiAccessibility::addPasswordFocusListener(PasswordFocusListener listener) {
    std::lock_guard lock(d->listenersMutex);
    const ListenerId id = d->nextListener++;
    d->listeners.emplace(id, std::move(listener));
    return id;
}

void AtspiAccessibility::removePasswordFocusListener(ListenerId id) {
    std::lock_guard lock(d->listenersMutex);
    d->listeners.erase(id);
}

}  // namespace vorlane
