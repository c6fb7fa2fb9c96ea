#pragma once

#include <glib.h>

namespace vorlane {

// Frees a GError on scope exit; `failed()` after a call tells whether it set one. Each `out()`
// frees what an earlier call left, so one slot serves a run of calls.
class GErrorSlot {
public:
    GErrorSlot() = default;
    GErrorSlot(const GErrorSlot&) = delete;
    GErrorSlot& operator=(const GErrorSlot&) = delete;
    ~GErrorSlot() { clear(); }

    GError** out() {
        clear();
        return &m_error;
    }
    bool failed() const { return m_error != nullptr; }
    // GLib's own text of the error, for the log; "unknown" when none was set.
    const char* message() const { return m_error && m_error->message ? m_error->message : "unknown"; }
    void clear() {
        if (m_error) g_error_free(m_error);
        m_error = nullptr;
    }

private:
    GError* m_error = nullptr;
};

}  // namespace vorlane
