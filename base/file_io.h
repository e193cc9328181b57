// The few system calls behind every file the program keeps: opening, whole-file locks, positioned
// reads and writes, creating new files without ever writing through something planted at their
// name, and replacing a file so that it is always either the old or the new one. Every failure
// becomes an IoError carrying the path and the system's reason.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace base {

class IoError : public std::runtime_error {
 public:
  IoError(const std::string& file, const std::string& reason);
  const std::string& file() const { return file_; }
  // What went wrong without the file's name, for a message that names the file its own way.
  const std::string& reason() const { return reason_; }

 private:
  std::string file_;
  std::string reason_;
};

// Something other than a regular file (a FIFO, device, socket, directory, or a refused symbolic
// link) at a data file's name.
class NotRegularFile : public IoError {
 public:
  using IoError::IoError;
};

// A lock wait given up: held by another process too long, or the program was told to stop.
class LockNotTaken : public IoError {
 public:
  using IoError::IoError;
};

// Owns one open file descriptor; closing it also releases the lock taken through it.
class FileHandle {
 public:
  FileHandle() = default;
  FileHandle(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

[[noreturn]] void throw_io_error(const std::string& path, int error_number);

// Whether a symbolic link at a data file's name is followed. The sysop may link the play log and
// the records file elsewhere on purpose; any other name the door opens is its own, and a link
// there is refused rather than followed out of the directory.
enum class Links { Refuse, Follow };

// Opens path with the given open(2) flags (O_CLOEXEC is added). A missing file gives a closed
// handle when missing_is_absent is true; every other failure throws. Unless flags hold
// O_DIRECTORY, only a regular file is accepted: a FIFO, device, socket or directory at the name
// throws NotRegularFile at once (the open never waits, as it would for a FIFO with no writer).
FileHandle open_file(const std::filesystem::path& path, int flags, bool missing_is_absent,
                     Links links = Links::Refuse);

// Throws NotRegularFile when something other than a regular file is at path (a symbolic link
// counts as one unless links is Follow, and then its target is what is looked at). A missing
// file is fine. For refusing a hostile data directory up front, before anything is shown.
void refuse_non_regular(const std::filesystem::path& path, Links links);

// How long lock_whole_file waits before giving up. A save holds the lock for a moment and a
// rebuild for a few seconds, so a lock held longer belongs to a node that is stuck.
inline constexpr int kLockWaitSeconds = 30;
// Set once by the program: while waiting for a lock this is asked a few times a second, and a
// true answer (a hang-up or terminate signal arrived) gives the wait up at once. Null: never.
using StopWaitingFn = bool (*)();
void set_lock_wait_stop(StopWaitingFn stop);

// Waits for a lock on the whole file, for kLockWaitSeconds at most; gives up early when the
// stop function says so. Giving up throws LockNotTaken. Open-file-description locks are used,
// so the lock belongs to this handle alone: closing some other descriptor of the same file in
// this process (a scan made while the lock is held) does not drop it, and two trackers in one
// process exclude each other as two processes do.
void lock_whole_file(const FileHandle& file, bool exclusive);

// An exclusive flock(2) on the file, waited for as lock_whole_file waits (bounded, given up on
// the stop function; LockNotTaken). For a file about to be replaced by a rename: the lock goes
// with the old file, so it is never left behind on the new one.
void lock_for_replacing(const FileHandle& file);

uint64_t file_size(const FileHandle& file);

// Reads up to size bytes at offset, stopping early only at the end of the file.
std::size_t read_at(const FileHandle& file, uint8_t* out, std::size_t size, uint64_t offset);

// The file from its start, at most max_bytes bytes of it (fewer at its end).
std::string read_start(const FileHandle& file, std::size_t max_bytes);
// A small file read whole, opened as open_file opens it (a link at its name followed only when
// links is Follow): at most max_bytes bytes of it; nothing when it is missing.
std::optional<std::string> read_whole_file(const std::filesystem::path& path, std::size_t max_bytes,
                                           Links links = Links::Refuse);

// Reads the whole file into out when it holds exactly out.size() bytes. False when it is
// shorter or longer, or its end came sooner than its size said (what is in out is then of no use).
bool read_exact_file(const FileHandle& file, std::span<uint8_t> out);

// Adds bytes at the end of a file opened with O_APPEND, in one write(2), so lines that several
// processes add at once never mix. False when the write was cut short (a full disk); other
// failures throw.
bool append_whole(const FileHandle& file, std::string_view bytes);

// Cuts the file to size bytes (ftruncate(2)); failures throw an IoError naming the file.
void truncate_file(const FileHandle& file, uint64_t size);

// Flushes the file's bytes and size to the disk (fsync(2)). A failure throws an IoError naming
// `named` when it is given (a temporary file reported under the name it is about to take), else
// the file itself.
void sync_file(const FileHandle& file, const std::filesystem::path& named = {});

// Sets the file's permission bits exactly (fchmod(2)), whatever the umask left at its making.
// False when the system refused (a file of another owner); the caller decides what that means.
bool set_file_mode(const FileHandle& file, mode_t mode);

// Writes all bytes at offset, then flushes them to the disk.
void write_at_durably(const FileHandle& file, std::span<const uint8_t> bytes, uint64_t offset);

// Writes all bytes at offset (no flush).
void write_all_at(const FileHandle& file, std::span<const uint8_t> bytes, uint64_t offset);
// Writes every piece, in order, from offset (no flush): one system call for up to IOV_MAX pieces,
// so a file of many small parts costs few calls.
void write_pieces_at(const FileHandle& file, std::span<const std::span<const uint8_t>> pieces,
                     uint64_t offset);

// Creates path as a new regular file with O_CREAT|O_EXCL|O_NOFOLLOW, open for reading and
// writing: whatever is already at the name (a file, a link planted by someone else, a FIFO) is
// never opened, followed or truncated. Returns a closed handle when something is there already;
// every other failure throws an IoError naming path. The mode is narrowed by the umask as for any
// new file.
FileHandle create_new_file(const std::filesystem::path& path, mode_t mode = 0666);

// A new empty file beside target, named "NAME.tmp.PID.RANDOM": the random part comes from the
// kernel, so no one can plant something at the name ahead of time, and the process id lets
// remove_stale_temporaries tell a dead writer's file from a live one's. Created as
// create_new_file does; failures throw an IoError naming target.
FileHandle create_temporary_beside(const std::filesystem::path& target, mode_t mode = 0666);

// Replaces target with a file holding exactly bytes: a temporary file from
// create_temporary_beside is written, flushed, given the permissions of the regular file it
// replaces, checked to be still the very file this process created, and renamed over target;
// then the directory is flushed. A crash leaves target whole (old or new). A link at target is
// replaced, never followed, so nothing outside the directory is ever written. On failure the
// temporary file is removed and an IoError naming target is thrown.
void replace_file(const std::filesystem::path& target, std::span<const uint8_t> bytes);
void replace_file(const std::filesystem::path& target, std::string_view text);
// The same for a file of secrets (password hashes): readable and writable by its owner alone,
// from the moment the temporary file is made, whatever the file it replaces allowed.
void replace_private_file(const std::filesystem::path& target, std::string_view text);

// Removes the temporary files of replace_file(target) that a process killed before its rename
// left behind (their process no longer runs), so crashes do not pile them up beside target. Only
// names of exactly the temporary form are touched. The caller holds a lock that keeps every
// other writer of target out.
void remove_stale_temporaries(const std::filesystem::path& target);
// The same for every target in dir whose name is_target accepts (the temporary of "NAME" is
// looked at when is_target("NAME") is true).
void remove_stale_temporaries_in(const std::filesystem::path& dir,
                                 const std::function<bool(std::string_view)>& is_target);

// A folder the program keeps inside a directory: dir/sub, each part of sub made (mode 0777
// narrowed by the umask) when missing. A part that is a symbolic link or not a directory throws
// NotRegularFile, so nothing planted there can lead the program's writes out of dir. Returns
// dir / sub.
std::filesystem::path make_own_directory(const std::filesystem::path& dir,
                                         const std::filesystem::path& sub);
// The same check without making anything: true when dir/sub is there (as real directories),
// false when a part is missing.
bool own_directory_exists(const std::filesystem::path& dir, const std::filesystem::path& sub);

// Creates an empty file at path unless something is there already (then it is left as it is)
// and flushes the directory, so the file is known to be on the disk before anything that
// follows it.
void create_durably(const std::filesystem::path& path);

// rename(2) and unlink(2) with their failures as IoError naming the file; a missing file is no
// failure for remove_file (another cleaner got there first).
void rename_file(const std::filesystem::path& from, const std::filesystem::path& to);
void remove_file(const std::filesystem::path& path);
// unlink(2) for a clean-up whose failure changes nothing for the caller (a temporary file or a
// half-made copy being given up, a finished journal the next sweep would find anyway): any
// failure is ignored.
void discard_file(const std::filesystem::path& path) noexcept;
// Gives the file at from a second name, to (link(2)), which never replaces or follows what is
// at to: Made, Taken when something is at to already, NoLinks when the file system has no hard
// links (or allows a file no second one); other failures throw an IoError naming to.
enum class NewName { Made, Taken, NoLinks };
NewName link_new_name(const std::filesystem::path& from, const std::filesystem::path& to);
// rename_file, but false (nothing done) when the two are on different file systems.
bool rename_on_one_file_system(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes a directory's entries to the disk (a rename or a new file in it).
void sync_directory(const std::filesystem::path& dir);

// Flushes everything written to the file system that holds path (syncfs(2)): one call in place
// of a flush per file when a run has written many files that must all be on the disk.
void flush_file_system(const std::filesystem::path& path);

}  // namespace base
