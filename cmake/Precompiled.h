// Headers that nearly every source file reads, compiled once per target (see vorlane_precompile in
// VorlaneTargets.cmake). Qt's and QCoro's come in only where the target links them: their folders are
// then on the include path, and not where the target reads GLib, whose headers use Qt's keyword
// macros (`signals`) as names.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#if __has_include(<QtCore/QObject>) && !__has_include(<glib.h>)
#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <QtCore/QString>
#endif
#if __has_include(<qcoro/qcorotask.h>)
#include <qcoro/qcorotask.h>
#endif
