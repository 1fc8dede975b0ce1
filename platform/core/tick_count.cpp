/*
 * Gives the tick count from the monotonic clock or from a counter that moves on with each call.
 * The source starts unchosen; the first call that needs it reads the settings under a mutex, and
 * later calls read only atomics. DriveTickCount overrides the settings, and ResetTickCount makes
 * the source unchosen again.
 */
#include "platform/core/tick_count.h"

#include <time.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/machine/machine_settings.h"
#include "platform/machine/setting_values.h"

namespace {

enum class TickSource { kUnchosen, kSystem, kDriven };

std::mutex choice_mutex;
std::atomic<TickSource> source{TickSource::kUnchosen};
std::atomic<DWORD> next_driven_tick{0};
std::atomic<DWORD> driven_step{0};

DWORD SystemTickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Computed in 64 bits and cut only at the end: 4294967 s and 296 ms make 4294967296, which comes
  // out as 0.
  const uint64_t milliseconds =
      static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
  return static_cast<DWORD>(milliseconds);  // wraps, as on Windows
}

// Called with choice_mutex held.
void Choose(const kq::TickCountSetting& setting) {
  next_driven_tick.store(setting.start, std::memory_order_relaxed);
  driven_step.store(setting.step, std::memory_order_relaxed);
  // Stored last, with release order, so that a thread that loads kDriven here with acquire order
  // also sees the start and step.
  source.store(setting.driven ? TickSource::kDriven : TickSource::kSystem,
               std::memory_order_release);
}

TickSource ChooseFromSettings() {
  std::lock_guard<std::mutex> lock(choice_mutex);
  // Checked again under the lock, as another thread may have chosen since the caller looked;
  // choosing twice would set a driven count back to its start.
  if (source.load(std::memory_order_relaxed) == TickSource::kUnchosen) {
    const std::shared_ptr<const kq::SettingsFile> settings = kq::CurrentMachineSettings();
    // The settings file is checked when read, so the value parses.
    Choose(kq::ParseTickCountSetting(settings->Value(kq::kTickCountSetting))
               .value_or(kq::TickCountSetting{}));
  }
  return source.load(std::memory_order_acquire);
}

}  // namespace

DWORD GetTickCount() {
  TickSource chosen = source.load(std::memory_order_acquire);
  if (chosen == TickSource::kUnchosen) chosen = ChooseFromSettings();
  if (chosen == TickSource::kSystem) return SystemTickCount();
  // fetch_add returns the value before the addition, so "100+10" answers 100, 110, 120, and no two
  // threads share one step.
  return next_driven_tick.fetch_add(driven_step.load(std::memory_order_relaxed),
                                    std::memory_order_relaxed);
}

namespace kq {

std::optional<TickCountSetting> ParseTickCountSetting(std::string_view value) {
  if (value == "real") return TickCountSetting{};
  constexpr uint64_t kMaxTick = 0xFFFFFFFF;
  const size_t plus = value.find('+');
  const std::optional<uint64_t> start = ParseWholeNumber(value.substr(0, plus), 0, kMaxTick);
  if (!start) return std::nullopt;
  // Without a "+" the whole value is the start and the step is 0, so the count stands still until
  // it is advanced.
  if (plus == std::string_view::npos) return TickCountSetting{true, static_cast<DWORD>(*start), 0};
  const std::optional<uint64_t> step = ParseWholeNumber(value.substr(plus + 1), 0, kMaxTick);
  if (!step) return std::nullopt;
  return TickCountSetting{true, static_cast<DWORD>(*start), static_cast<DWORD>(*step)};
}

void DriveTickCount(DWORD start, DWORD step) {
  std::lock_guard<std::mutex> lock(choice_mutex);
  Choose(TickCountSetting{true, start, step});
}

void AdvanceDrivenTickCount(DWORD milliseconds) {
  TickSource chosen = source.load(std::memory_order_acquire);
  // Chosen first, so that time passed before the first GetTickCount still counts.
  if (chosen == TickSource::kUnchosen) chosen = ChooseFromSettings();
  if (chosen == TickSource::kDriven) {
    next_driven_tick.fetch_add(milliseconds, std::memory_order_relaxed);
  }
}

void ResetTickCount() {
  std::lock_guard<std::mutex> lock(choice_mutex);
  source.store(TickSource::kUnchosen, std::memory_order_release);
}

}  // namespace kq
