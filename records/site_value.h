// The installation's site value in "strikes.cfg": read it, or make one and publish it so that
// nodes starting together all settle on the same value. The engine turns it into the seed of each
// date; this is only the file's handling.
#pragma once

#include <cstdint>
#include <filesystem>

#include "engine/random_generator.h"

namespace records {

inline constexpr const char* kSiteValueName = "strikes.cfg";
// Dealt from when no value can be written, so an installation whose directory is read-only
// still deals the same cards every time.
inline constexpr int32_t kFallbackSiteValue = 12345;

// Reads "strikes.cfg" in dir, or makes a new value (10000 to 99998) and writes it so that when
// several nodes start at once only one value ever lands; kFallbackSiteValue when the file cannot
// be written. `now` seeds the generator when a new value must be made. Throws NotRegularFile
// when something other than a regular file is at the name, and LockNotTaken when another
// process holds the file's lock for good.
int32_t LoadSiteValue(const std::filesystem::path& dir, const engine::TimeOfDay& now);

}  // namespace records
