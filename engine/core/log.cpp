/*
 * Sends each line two ways: to a coloured stderr logger when its level reaches g_level, and to the
 * registered captures whatever its level. A LogCapture enters the shared list when constructed and
 * leaves it when destroyed, and its own mutex guards the lines it holds.
 */
#include "engine/core/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>

namespace engine::log {
namespace {

std::atomic<Level> g_level{Level::Info};
std::mutex g_captures_mutex;
std::vector<LogCapture*>& Captures() {
  static std::vector<LogCapture*> captures;
  return captures;
}

spdlog::logger& Logger() {
  static std::shared_ptr<spdlog::logger> logger = [] {
    auto made = spdlog::stderr_color_mt("sushi");
    made->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
    // The logger itself lets every level through, so the g_level test in Write decides what is
    // printed.
    made->set_level(spdlog::level::trace);
    return made;
  }();
  return *logger;
}

spdlog::level::level_enum ToSpd(Level level) {
  switch (level) {
    case Level::Debug: return spdlog::level::debug;
    case Level::Info: return spdlog::level::info;
    case Level::Warning: return spdlog::level::warn;
    case Level::Error: return spdlog::level::err;
  }
  return spdlog::level::info;
}

}  // namespace

void Write(Level level, std::string_view line) {
  if (level >= g_level.load()) {
    // Passed as an argument, not as the format string, so braces in a line are printed as they
    // stand.
    Logger().log(ToSpd(level), "{}", line);
  }
  // Held for the whole walk, so a capture's destructor waits until Write has finished with it. The
  // order is this mutex first, then the capture's own.
  std::lock_guard lock(g_captures_mutex);
  for (LogCapture* capture : Captures()) {
    std::lock_guard inner(capture->m_mutex);
    capture->m_lines.push_back({level, std::string(line)});
  }
}

void SetLevel(Level level) { g_level.store(level); }
Level GetLevel() { return g_level.load(); }

LogCapture::LogCapture() {
  std::lock_guard lock(g_captures_mutex);
  Captures().push_back(this);
}

LogCapture::~LogCapture() {
  std::lock_guard lock(g_captures_mutex);
  auto& captures = Captures();
  captures.erase(std::remove(captures.begin(), captures.end(), this), captures.end());
}

std::vector<Line> LogCapture::Lines() const {
  std::lock_guard lock(m_mutex);
  return m_lines;
}

bool LogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

size_t LogCapture::Count(std::string_view fragment) const {
  std::lock_guard lock(m_mutex);
  // Counts lines, not occurrences: a line holding the fragment twice adds 1.
  return static_cast<size_t>(std::count_if(m_lines.begin(), m_lines.end(), [&](const Line& line) {
    return line.text.find(fragment) != std::string::npos;
  }));
}

void LogCapture::Clear() {
  std::lock_guard lock(m_mutex);
  m_lines.clear();
}

}  // namespace engine::log
