/*
 * Builds the sysop's log lines and passes them to the callbacks held in Context. The functions
 * that return a line work only from their arguments, while those that take a Context fetch the
 * time and node from its door and then call them. Each line opens with prefix, and names and
 * reasons are escaped on their way in. No file is opened here and no line end is added; both are
 * left to the callback.
 */
#include "screens/sysop_log.h"

#include <cstdio>

#include "screens/screens.h"

namespace screens {
namespace {

std::string prefix(const door::LocalTime& t, int node) {
  char buf[64];
  // Zero-padded fields, largest unit first, make lines with four-digit years sort by time as plain
  // text. The closing blank lets callers append the next word directly.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d node %d ", t.year, t.month, t.day,
                t.hours, t.minutes, t.seconds, node);
  return buf;
}

std::string log_date(engine::CalendarDate date) {
  const std::string iso = engine::format_yyyy_mm_dd(date);
  // A date that formats to nothing still fills its place, so the words after it keep their
  // position in the line.
  return iso.empty() ? "(no date)" : iso;
}

}  // namespace

std::string log_name(std::string_view cp437) { return door::quoted_cp437(cp437); }

std::string game_log_line(const door::LocalTime& now, int node, std::string_view name,
                          engine::CalendarDate played, int32_t score, int32_t frame) {
  return prefix(now, node) + "game " + log_name(name) + " played " + log_date(played) + " score " +
         std::to_string(score) + " frame " + std::to_string(frame);
}

std::string session_log_line(const door::LocalTime& now, int node, std::string_view name,
                             std::string_view how) {
  std::string line = prefix(now, node) + "session " + log_name(name) + " ended: ";
  // The free text comes last, so blanks in it cannot be mistaken for the start of another field.
  door::append_cp437_escaped(line, how);
  return line;
}

namespace {

// "... node 3 WHAT \"Ann\" VERB 2025-09-13 not kept: why"
std::string not_kept_line(const door::LocalTime& now, int node, const char* what,
                          std::string_view name, const char* verb, engine::CalendarDate played,
                          std::string_view why) {
  // The words in what and verb go in unescaped, so they must be fixed texts, as both callers pass;
  // outside text belongs in name or why.
  std::string line = prefix(now, node) + what + " " + log_name(name) + " " + verb + " " +
                     log_date(played) + " not kept: ";
  door::append_cp437_escaped(line, why);
  return line;
}

}  // namespace

std::string keys_not_kept_line(const door::LocalTime& now, int node, std::string_view name,
                               engine::CalendarDate played, std::string_view why) {
  return not_kept_line(now, node, "keys", name, "played", played, why);
}

std::string journal_not_kept_line(const door::LocalTime& now, int node, std::string_view name,
                                  engine::CalendarDate playing, std::string_view why) {
  return not_kept_line(now, node, "journal", name, "playing", playing, why);
}

const char* ended_text(door::EndReason reason) {
  switch (reason) {
    case door::EndReason::CarrierLost:
      return "carrier lost";
    case door::EndReason::IdleLimit:
      return "idle limit";
    case door::EndReason::TimeLimit:
      return "time limit";
  }
  // Reached only by a value that none of the cases names. Having no default in the switch lets a
  // compiler warn when a new reason is added without a text.
  return "ended";
}

void log_game_saved(const Context& ctx, std::string_view name, engine::CalendarDate played,
                    int32_t score, int32_t frame) {
  // Calling an empty std::function throws, so the test has to come before the call; it also saves
  // building a line nobody wants.
  if (!ctx.sysop_log) return;
  ctx.sysop_log(game_log_line(ctx.door.now(), ctx.door.DropInfo.Node, name, played, score, frame));
}

void log_keys_not_kept(const Context& ctx, std::string_view name, engine::CalendarDate played,
                       std::string_view why) {
  if (!ctx.sysop_log) return;
  ctx.sysop_log(keys_not_kept_line(ctx.door.now(), ctx.door.DropInfo.Node, name, played, why));
}

void log_journal_not_kept(const Context& ctx, std::string_view name, engine::CalendarDate playing,
                          std::string_view why) {
  // Built before either test because the log and the warning are set independently: with no log,
  // the warning still gets the line.
  const std::string line =
      journal_not_kept_line(ctx.door.now(), ctx.door.DropInfo.Node, name, playing, why);
  if (ctx.sysop_log) ctx.sysop_log(line);
  if (ctx.sysop_warning) ctx.sysop_warning(line);
}

void log_session_ended(const Context& ctx, std::string_view how) {
  if (!ctx.sysop_log) return;
  // The name comes from the context here, whereas the other log calls are given it by their
  // caller.
  ctx.sysop_log(session_log_line(ctx.door.now(), ctx.door.DropInfo.Node, ctx.player(), how));
}

}  // namespace screens
