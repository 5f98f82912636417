#pragma once
// What the game asks of the device: open an address, end the application, the device language
// and platform, whether the backend can be reached, and a capture of the screen to a file.
#include <filesystem>
#include <functional>
#include <string>

namespace engine {

class Platform {
 public:
  virtual ~Platform() = default;
  // Opens a web (http, https), mail or store address with the device's opener. False, with one
  // log line, when the address is refused or nothing could open it.
  virtual bool OpenAddress(const std::string& address) = 0;
  virtual void Quit() = 0;
  // Two-letter language code of the device ("ja", "en").
  virtual std::string DeviceLanguage() const = 0;
  // "Linux", "Android", "IPhonePlayer", ...
  virtual std::string PlatformName() const = 0;
};

// The desktop: the desktop's own opener program, the quit handler of the app, the locale of the
// environment.
class DesktopPlatform : public Platform {
 public:
  explicit DesktopPlatform(std::function<void()> quit = {});
  bool OpenAddress(const std::string& address) override;
  void Quit() override;
  std::string DeviceLanguage() const override;
  std::string PlatformName() const override { return "Linux"; }

  // The opener program; "xdg-open" from PATH by default. Tests point it elsewhere.
  void SetOpener(std::string program) { m_opener = std::move(program); }

 private:
  std::function<void()> m_quit;
  std::string m_opener = "xdg-open";
};

// True when the address has a scheme the game opens: http, https, mailto or market.
bool IsOpenableAddress(const std::string& address);

// The language part of a locale name: "ja_JP.UTF-8" → "ja"; "C", "POSIX" and "" → "en".
std::string LanguageOfLocale(const std::string& locale);

enum class NetworkReachability { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 };

class ReachabilityService {
 public:
  virtual ~ReachabilityService() = default;
  virtual NetworkReachability Reachability() = 0;
};

// Can the configured backend be reached: a TCP connection to its host and port within a timeout.
// An empty address means the backend runs inside the game, which is always reachable.
class BackendReachability : public ReachabilityService {
 public:
  explicit BackendReachability(std::string backendAddress, int timeoutMs = 1500);
  NetworkReachability Reachability() override;

 private:
  std::string m_address;
  int m_timeoutMs;
};

// Splits "http://host:port/path" into host and port (80 or 443 by default); false when it is not
// such an address.
bool SplitHostPort(const std::string& address, std::string& host, int& port);

class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;
  // Writes the last drawn frame to a PNG file; false when it could not.
  virtual bool CaptureToFile(const std::filesystem::path& file) = 0;
};

// A capture done by a function the app provides (its backend's frame capture).
class FunctionScreenCapture : public ScreenCapture {
 public:
  explicit FunctionScreenCapture(std::function<bool(const std::filesystem::path&)> capture)
      : m_capture(std::move(capture)) {}
  bool CaptureToFile(const std::filesystem::path& file) override { return m_capture && m_capture(file); }

 private:
  std::function<bool(const std::filesystem::path&)> m_capture;
};

// Runs a program with arguments (no shell) and does not wait for it. False when it could not start.
bool SpawnDetached(const std::string& program, const std::vector<std::string>& arguments);
// The full path of a program found in PATH, or empty.
std::string FindProgram(const std::string& program);

}  // namespace engine
