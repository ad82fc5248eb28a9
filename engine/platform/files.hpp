#pragma once
// Whole-file reads and writes, existence tests, removal, folder listing and creation.
//
// Nothing here throws. Each call reports failure by its return value; when the caller passes an
// `error` string it receives a one-line reason that names the path. Failures other than "the file is
// not there" are also logged as warnings, so a broken data folder shows up in the log even when the
// caller only checks the result. A missing file is an ordinary outcome (first run, empty cache) and
// is not logged.
//
// Writes are atomic: the bytes go to a temporary file beside the target, which is flushed to disk and
// then renamed over the target, so a reader (or the next run after a crash) sees the old file or the
// new one, never a part of one. Missing parent folders are created.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Reads beyond this size fail unless the caller asks for more: guards against reading a huge or
// endless file (a device node, a runaway log) into memory.
inline constexpr std::size_t kDefaultMaxFileBytes = std::size_t{256} << 20;

std::optional<std::string> read_text_file(const std::filesystem::path& path, std::string* error = nullptr,
                                          std::size_t max_bytes = kDefaultMaxFileBytes);
std::optional<std::vector<std::uint8_t>> read_binary_file(const std::filesystem::path& path,
                                                          std::string* error = nullptr,
                                                          std::size_t max_bytes = kDefaultMaxFileBytes);

bool write_text_file(const std::filesystem::path& path, std::string_view text, std::string* error = nullptr);
bool write_binary_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                       std::string* error = nullptr);

// True for a regular file (or a link to one).
bool file_exists(const std::filesystem::path& path);
// True for a folder (or a link to one).
bool folder_exists(const std::filesystem::path& path);

// Removes a file or an empty folder. True when nothing is left at `path` afterwards, so removing a
// file that is already gone succeeds.
bool remove_file(const std::filesystem::path& path, std::string* error = nullptr);

struct FolderEntry {
  std::string name;  // the entry's own name, without the folder
  bool is_folder = false;
  bool operator==(const FolderEntry&) const = default;
};

// The entries of a folder (not recursive, without "." and ".."), sorted by name.
std::optional<std::vector<FolderEntry>> list_folder(const std::filesystem::path& path, std::string* error = nullptr);

// Creates the folder and any missing parents. True when the folder exists afterwards.
bool make_folders(const std::filesystem::path& path, std::string* error = nullptr);

// Makes `to` hold what `from` holds now, replacing it atomically (a reader sees the old `to` or the
// new one): a hard link where the file system has them, an atomic copy otherwise.
bool snapshot_file(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error = nullptr);

// A damaged file is never deleted: it moves to the first free "<path>.corrupt-<n>" so it can still be
// looked at or repaired by hand. Answers where it went, or nothing (logged) when it could not move.
std::optional<std::filesystem::path> set_file_aside(const std::filesystem::path& path, std::string* error = nullptr);
// Writes `bytes` (what was read from `path`) to the first free "<path>.corrupt-<n>", leaving `path`
// in place: for a damaged file whose readable part is still in use.
std::optional<std::filesystem::path> keep_copy_aside(const std::filesystem::path& path, std::string_view bytes,
                                                     std::string* error = nullptr);

}  // namespace engine
