/*
 * Reads and replaces whole files through POSIX calls, and tests, lists, removes and sets files
 * aside with std::filesystem. Both public readers run read_whole(), and both writers run
 * write_atomic(), which fills a temporary file and renames it over the target. Every failure that
 * carries a reason goes through fail(), which logs it and hands it to the caller. The only shared
 * state is the counter in temp_suffix(). The order write, flush, close, rename, flush folder is
 * what keeps a half-written file from appearing under the target's name.
 */
#include "engine/platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/core/log.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

// ENOTDIR counts as missing too: it means that a parent in the path is a plain file, so nothing
// can exist below it.
bool is_missing(int err) { return err == ENOENT || err == ENOTDIR; }

// Fills `error` and logs a warning unless the failure is an absent file.
void fail(std::string* error, std::string message, bool missing = false) {
  // The log line comes before the move below, which leaves `message` empty.
  if (!missing) log_warning("{}", message);
  if (error) *error = std::move(message);
}

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// Closes a descriptor when the scope ends.
struct Fd {
  // -1 stands for no descriptor, so a failed open() needs no cleanup.
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  // Gives up ownership: the destructor then finds -1 and does not close the same number twice,
  // which could hit a descriptor opened meanwhile by another thread.
  int release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

// Shared by the text and binary readers; Buffer needs only reserve(), size() and insert() at the
// end. A file of exactly `max_bytes` is accepted, and nothing partial is returned after an error.
template <class Buffer>
std::optional<Buffer> read_whole(const fs::path& path, std::string* error, std::size_t max_bytes) {
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) {
    // Saved at once, because building the message may change errno.
    int err = errno;
    fail(error, "cannot read '" + path.string() + "': " + errno_text(err), is_missing(err));
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) {
    fail(error, "cannot read '" + path.string() + "': " + errno_text(errno));
    return std::nullopt;
  }
  // open() succeeds on a folder when only reading, so the case has to be told apart here.
  if (S_ISDIR(st.st_mode)) {
    fail(error, "cannot read '" + path.string() + "': it is a folder");
    return std::nullopt;
  }
  // Turns a large file away before any byte is read. Only a regular file's size is meaningful;
  // pipes and devices rely on the count in the loop.
  if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    fail(error, "cannot read '" + path.string() + "': " + std::to_string(st.st_size) +
                    " bytes is more than the limit of " + std::to_string(max_bytes));
    return std::nullopt;
  }
  Buffer out;
  // Only a hint: the file may grow or shrink before the loop reaches its end.
  if (S_ISREG(st.st_mode)) out.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[64 * 1024];
  for (;;) {
    ssize_t n = ::read(f.fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(error, "cannot read '" + path.string() + "': " + errno_text(errno));
      return std::nullopt;
    }
    if (n == 0) break;
    // Counts what really arrives. With a limit of 100000 and full chunks of 65536, the first
    // passes and the second would make 131072, so the read fails.
    if (out.size() + static_cast<std::size_t>(n) > max_bytes) {
      fail(error,
           "cannot read '" + path.string() + "': more than the limit of " + std::to_string(max_bytes) + " bytes");
      return std::nullopt;
    }
    out.insert(out.end(), chunk, chunk + n);
  }
  return out;
}

// The process id separates running processes and the counter separates threads and repeated calls,
// for example ".tmp-4242-0" and then ".tmp-4242-1".
std::string temp_suffix() {
  static std::atomic<unsigned> sequence{0};
  return ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(sequence.fetch_add(1));
}

// The first "<path>.corrupt-<n>" that does not exist yet.
std::optional<fs::path> free_aside_name(const fs::path& path) {
  for (int n = 1; n <= 10000; ++n) {
    fs::path kept = path;
    kept += ".corrupt-" + std::to_string(n);
    std::error_code ec;
    // A name whose existence cannot be determined counts as taken, so the search moves on to the
    // next number.
    if (!fs::exists(kept, ec) && !ec) return kept;
  }
  return std::nullopt;
}

// write() may accept only part of the data, so the loop advances by what was taken. On failure
// errno is left for the caller. A size of 0 succeeds without a call, which is how empty files are
// written.
bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Makes the rename itself durable; a failure here leaves a correct file that may not survive a power
// cut, which is not worth failing the write for.
void sync_folder(const fs::path& folder) {
  // A bare name such as "save.dat" has an empty parent path, which means the current folder.
  Fd d{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (d.fd >= 0) ::fsync(d.fd);
}

bool write_atomic(const fs::path& path, const std::uint8_t* data, std::size_t size, std::string* error) {
  // A path ending in a slash has no file name and is refused before any folder is created.
  if (path.empty() || !path.has_filename()) {
    fail(error, "cannot write '" + path.string() + "': not a file path");
    return false;
  }
  const fs::path folder = path.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
      fail(error, "cannot write '" + path.string() + "': cannot create its folder: " + ec.message());
      return false;
    }
  }
  fs::path temp = path;
  // The temporary file sits in the target's folder because rename() cannot cross file systems.
  temp += temp_suffix();

  // The finished file gets this mode, less the umask, and not the mode of the file it replaces.
  Fd f{::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (f.fd < 0) {
    fail(error, "cannot write '" + path.string() + "': " + errno_text(errno));
    return false;
  }
  // `err` is taken by value before close() and unlink() can overwrite errno.
  auto abandon = [&](int err) {
    ::close(f.release());
    ::unlink(temp.c_str());
    fail(error, "cannot write '" + path.string() + "': " + errno_text(err));
    return false;
  };
  if (!write_all(f.fd, data, size)) return abandon(errno);
  // The data must reach the disk before the rename does, or a power cut could leave the new name
  // on an incomplete file.
  if (::fsync(f.fd) != 0) return abandon(errno);
  // close() can still report a delayed write error, so the old file is not replaced until it has
  // succeeded.
  if (::close(f.release()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    fail(error, "cannot write '" + path.string() + "': " + errno_text(err));
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    fail(error, "cannot write '" + path.string() + "': " + errno_text(err));
    return false;
  }
  sync_folder(folder);
  return true;
}

}  // namespace

std::optional<std::string> read_text_file(const fs::path& path, std::string* error, std::size_t max_bytes) {
  return read_whole<std::string>(path, error, max_bytes);
}

std::optional<std::vector<std::uint8_t>> read_binary_file(const fs::path& path, std::string* error,
                                                          std::size_t max_bytes) {
  return read_whole<std::vector<std::uint8_t>>(path, error, max_bytes);
}

bool write_text_file(const fs::path& path, std::string_view text, std::string* error) {
  return write_atomic(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), error);
}

bool write_binary_file(const fs::path& path, std::span<const std::uint8_t> bytes, std::string* error) {
  return write_atomic(path, bytes.data(), bytes.size(), error);
}

// An error while looking, such as a folder that may not be searched, also answers false.
bool file_exists(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool folder_exists(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool remove_file(const fs::path& path, std::string* error) {
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) {
    fail(error, "cannot remove '" + path.string() + "': " + ec.message());
    return false;
  }
  return true;
}

std::optional<std::vector<FolderEntry>> list_folder(const fs::path& path, std::string* error) {
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) {
    fail(error, "cannot list '" + path.string() + "': " + ec.message(), ec.value() == ENOENT);
    return std::nullopt;
  }
  std::vector<FolderEntry> out;
  // On an error increment() turns the iterator into the end iterator, so the loop stops and `ec`
  // is examined after it.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // Kept apart from `ec`, so one entry whose type cannot be read is listed as not a folder
    // instead of failing the listing.
    std::error_code type_ec;
    out.push_back({it->path().filename().string(), it->is_directory(type_ec)});
  }
  if (ec) {
    fail(error, "cannot list '" + path.string() + "': " + ec.message());
    return std::nullopt;
  }
  // Compares bytes, so "B" sorts before "a"; the order does not depend on the locale.
  std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return out;
}

bool make_folders(const fs::path& path, std::string* error) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec || !fs::is_directory(path, ec)) {
    fail(error, "cannot make folder '" + path.string() + "': " + (ec ? ec.message() : "a file is in the way"));
    return false;
  }
  return true;
}

// With a hard link both names share one file. The snapshot stays unchanged because writes here
// replace a file by rename; code that modified `from` in place would change `to` as well.
bool snapshot_file(const fs::path& from, const fs::path& to, std::string* error) {
  fs::path temp = to;
  temp += temp_suffix();
  // link() refuses a name that exists, so the link is first made under a temporary name.
  if (::link(from.c_str(), temp.c_str()) == 0) {
    if (::rename(temp.c_str(), to.c_str()) == 0) {
      sync_folder(to.parent_path());
      return true;
    }
    const int err = errno;
    ::unlink(temp.c_str());
    fail(error, "cannot replace '" + to.string() + "': " + errno_text(err));
    return false;
  }
  const int link_err = errno;
  if (is_missing(link_err)) {
    fail(error, "cannot copy '" + from.string() + "': " + errno_text(link_err), true);
    return false;
  }
  // No hard links here (or not across these folders): copy the bytes instead.
  auto bytes = read_binary_file(from, error);
  // The fallback reads with the default limit of 256 MiB, so a larger file fails here although a
  // hard link would have worked. If the read fails, its reason stays in `error`.
  return bytes && write_binary_file(to, *bytes, error);
}

// The new name is in the same folder, so the move is a plain rename and the content is not copied.
std::optional<fs::path> set_file_aside(const fs::path& path, std::string* error) {
  auto kept = free_aside_name(path);
  if (!kept) {
    fail(error, "cannot keep '" + path.string() + "' aside: every \".corrupt-<n>\" name is taken");
    return std::nullopt;
  }
  if (::rename(path.c_str(), kept->c_str()) != 0) {
    fail(error, "cannot keep '" + path.string() + "' aside: " + errno_text(errno));
    return std::nullopt;
  }
  sync_folder(path.parent_path());
  return kept;
}

std::optional<fs::path> keep_copy_aside(const fs::path& path, std::string_view bytes, std::string* error) {
  auto kept = free_aside_name(path);
  if (!kept) {
    fail(error, "cannot keep a copy of '" + path.string() + "' aside: every \".corrupt-<n>\" name is taken");
    return std::nullopt;
  }
  // The write goes through the temporary file as well, and fills `error` itself on failure.
  if (!write_text_file(*kept, bytes, error)) return std::nullopt;
  return kept;
}

}  // namespace engine
