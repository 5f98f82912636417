#pragma once
// The engine's log: one line at a time, with a level. Game code quotes its log lines through here,
// and tests read them back with LogCapture.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level { Debug = 0, Info = 1, Warning = 2, Error = 3 };

void Write(Level level, std::string_view line);
inline void Debug(std::string_view line) { Write(Level::Debug, line); }
inline void Info(std::string_view line) { Write(Level::Info, line); }
inline void Warning(std::string_view line) { Write(Level::Warning, line); }
inline void Error(std::string_view line) { Write(Level::Error, line); }

// Lines below this level are not printed (they still reach captures).
void SetLevel(Level level);
Level GetLevel();

struct Line {
  Level level;
  std::string text;
};

// While a capture lives, every line written from any thread is also kept in it.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> Lines() const;
  // True when some captured line contains the fragment.
  bool Contains(std::string_view fragment) const;
  size_t Count(std::string_view fragment) const;
  void Clear();

 private:
  friend void Write(Level, std::string_view);
  mutable std::mutex m_mutex;
  std::vector<Line> m_lines;
};

}  // namespace engine::log
