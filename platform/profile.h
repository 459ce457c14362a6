// Profiles: small stores of values named by an application and a key, kept
// in text files. The user and the system profile are the two files the
// window programs share; any other file can be opened as a profile too.
//
// File format, UTF-8 or any bytes:
//   zvx-profile 1
//   application<TAB>key<TAB>value
//   ...
// Each field is escaped ("\\", "\t", "\n", "\r" and "\xHH" for the other
// control bytes), so any byte survives, and an empty key or value is kept as
// such. A file of zero bytes is an empty profile; so is a missing file.
//
// A profile keeps what it read and reads the file again when the file has
// changed since (another process wrote it) or after drop_cache(). A change
// takes the lock file beside the profile ("<path>.lock"), reads the current
// contents, applies the change and replaces the file through
// os::replace_file, so concurrent writers never lose each other's entries.
// A profile whose file has no write permission for its owner is read-only:
// changes are refused with ERROR_ACCESS_DENIED before anything is written,
// also for root. A file that is not in this format (or of a later version)
// is ERROR_INVALID_DATA and is never overwritten.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace zvx::os {

enum class ProfileKind { user, system };

// The file of a kind: $USER_INI or $SYSTEM_INI when set and not empty, else
// user.ini or system.ini in $XDG_CONFIG_HOME/zvx/ ($HOME/.config/zvx/ when
// XDG_CONFIG_HOME is unset or not an absolute path). Empty when neither
// gives an absolute folder; such a profile fails with ERROR_PATH_NOT_FOUND.
std::string default_profile_path(ProfileKind kind);

class Profile {
 public:
  // `create_folders`: a missing folder of the path is created (0700) on the
  // first write, as for the default paths.
  explicit Profile(std::string path, bool create_folders = false);
  ~Profile();
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;

  std::string path() const;

  // The value of key in application; no value (and NO_ERROR) when either is
  // absent. An empty value is a value.
  APIRET query(std::string_view application, std::string_view key, std::optional<std::string>& value);
  // The applications that hold at least one key, in the order of the file.
  APIRET applications(std::vector<std::string>& names);
  // The keys of one application in the order of the file; empty when the
  // application is absent.
  APIRET keys(std::string_view application, std::vector<std::string>& names);

  // Sets a value, adding the key (and the application) when new.
  APIRET write(std::string_view application, std::string_view key, std::string_view value);
  // Removes a key, or an application with all its keys. Removing what is
  // not there succeeds and leaves the file alone.
  APIRET remove_key(std::string_view application, std::string_view key);
  APIRET remove_application(std::string_view application);

  // Reads the file now: NO_ERROR when it is a profile (or missing).
  APIRET check();
  // Forgets what was read; the next call reads the file again.
  void drop_cache();
  // Makes this profile use another file, dropping what was cached.
  void switch_to(std::string path, bool create_folders = false);

 private:
  struct Contents;
  struct Change;
  APIRET load_locked();
  APIRET change(const Change& change);

  mutable std::mutex mutex_;
  std::string path_;
  bool create_folders_;
  std::unique_ptr<Contents> contents_;
};

// The user and the system profile of this process, at first those of
// default_profile_path(). The references stay valid for the whole run.
Profile& process_profile(ProfileKind kind);

// Makes the process profiles use these files and drops what was cached.
// Both files are read first: when either exists but cannot be read as a
// profile, nothing is switched and its error is returned (and its path in
// `failed`, where given).
APIRET reset_process_profiles(const std::string& user_path, const std::string& system_path,
                              std::string* failed = nullptr);

// The escaping of one field, shared with tools that show profile entries.
std::string escape_profile_field(std::string_view field);
// False when the text holds a bad escape or an unescaped tab or line end.
bool unescape_profile_field(std::string_view text, std::string& field);

}  // namespace zvx::os
