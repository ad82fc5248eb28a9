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

bool is_missing(int err) { return err == ENOENT || err == ENOTDIR; }

// Fills `error` and logs a warning unless the failure is an absent file.
void fail(std::string* error, std::string message, bool missing = false) {
  if (!missing) log_warning("{}", message);
  if (error) *error = std::move(message);
}

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// Closes a descriptor when the scope ends.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

template <class Buffer>
std::optional<Buffer> read_whole(const fs::path& path, std::string* error, std::size_t max_bytes) {
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) {
    int err = errno;
    fail(error, "cannot read '" + path.string() + "': " + errno_text(err), is_missing(err));
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) {
    fail(error, "cannot read '" + path.string() + "': " + errno_text(errno));
    return std::nullopt;
  }
  if (S_ISDIR(st.st_mode)) {
    fail(error, "cannot read '" + path.string() + "': it is a folder");
    return std::nullopt;
  }
  if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    fail(error, "cannot read '" + path.string() + "': " + std::to_string(st.st_size) +
                    " bytes is more than the limit of " + std::to_string(max_bytes));
    return std::nullopt;
  }
  Buffer out;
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
    if (out.size() + static_cast<std::size_t>(n) > max_bytes) {
      fail(error,
           "cannot read '" + path.string() + "': more than the limit of " + std::to_string(max_bytes) + " bytes");
      return std::nullopt;
    }
    out.insert(out.end(), chunk, chunk + n);
  }
  return out;
}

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
  Fd d{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (d.fd >= 0) ::fsync(d.fd);
}

bool write_atomic(const fs::path& path, const std::uint8_t* data, std::size_t size, std::string* error) {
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
  static std::atomic<unsigned> sequence{0};
  fs::path temp = path;
  temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(sequence.fetch_add(1));

  Fd f{::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (f.fd < 0) {
    fail(error, "cannot write '" + path.string() + "': " + errno_text(errno));
    return false;
  }
  auto abandon = [&](int err) {
    ::close(f.release());
    ::unlink(temp.c_str());
    fail(error, "cannot write '" + path.string() + "': " + errno_text(err));
    return false;
  };
  if (!write_all(f.fd, data, size)) return abandon(errno);
  if (::fsync(f.fd) != 0) return abandon(errno);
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
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    out.push_back({it->path().filename().string(), it->is_directory(type_ec)});
  }
  if (ec) {
    fail(error, "cannot list '" + path.string() + "': " + ec.message());
    return std::nullopt;
  }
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

}  // namespace engine
