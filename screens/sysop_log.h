// The lines of the sysop log (--log FILE): one per saved game and one per session, each opening
// with the local time and the node, with the player's name quoted so that it can neither move a
// terminal's cursor nor fake a line of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/door.h"
#include "engine/calendar_date.h"

namespace screens {

struct Context;

// A caller's name for the log, in double quotes: CP437 letters as UTF-8, and every control byte
// (C0, DEL), quote and backslash as \xNN.
std::string log_name(std::string_view cp437);

// "2025-09-13 14:05:09 node 3 game \"Ann\" played 2025-09-13 score 187 frame 10"
std::string game_log_line(const door::LocalTime& now, int node, std::string_view name,
                          engine::CalendarDate played, int32_t score, int32_t frame);
// "2025-09-13 14:07:30 node 3 session \"Ann\" ended: quit"; `how` is escaped as a name is,
// without the quotes (an error's text may carry bytes from a drop file).
std::string session_log_line(const door::LocalTime& now, int node, std::string_view name,
                             std::string_view how);

// "2025-09-13 14:05:09 node 3 keys \"Ann\" played 2025-09-13 not kept: pnvlkeys.dat: why"; the
// reason is escaped as a name is, without the quotes.
std::string keys_not_kept_line(const door::LocalTime& now, int node, std::string_view name,
                               engine::CalendarDate played, std::string_view why);

// "2025-09-13 14:05:09 node 3 journal \"Ann\" playing 2025-09-13 not kept: ./pnvljrn...: why"
std::string journal_not_kept_line(const door::LocalTime& now, int node, std::string_view name,
                                  engine::CalendarDate playing, std::string_view why);

// How a session that ended through door::SessionEnded ended: "carrier lost", "idle limit",
// "time limit".
const char* ended_text(door::EndReason reason);

// Hand the line to ctx.sysop_log, when the sysop asked for a log.
void log_game_saved(const Context& ctx, std::string_view name, engine::CalendarDate played,
                    int32_t score, int32_t frame);
// A saved game whose keys could not be kept: it counts, but has no replay.
void log_keys_not_kept(const Context& ctx, std::string_view name, engine::CalendarDate played,
                       std::string_view why);
// A game whose journal could not be written: it goes on, and its save enters what the session
// knows, but a node killed meanwhile would leave only the journal's older state. Also handed to
// ctx.sysop_warning.
void log_journal_not_kept(const Context& ctx, std::string_view name, engine::CalendarDate playing,
                          std::string_view why);
void log_session_ended(const Context& ctx, std::string_view how);

}  // namespace screens
