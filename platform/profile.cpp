/*
 * Keeps settings as application, key and value in a text file that several processes may share.
 * Every read takes mutex_ and goes through load_locked, which parses the file again only when its
 * FileIdentity differs from the cached one. Every write goes through Profile::change, which adds a
 * lock file against other processes, reloads, edits the cached Contents, replaces the whole file
 * and drops the cache. The two process-wide profiles take their paths from the environment and can
 * later be moved to other files.
 */
#include "platform/profile.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <functional>

#include "platform/files.h"

namespace zvx::os {

namespace {

// A file that is not empty must begin with exactly this line, or parse refuses it.
constexpr std::string_view format_line = "zvx-profile 1";

struct Entry {
  std::string key, value;
};
// Names, keys and values are held unescaped; escaping happens only on the way to and from the
// file. The vectors keep the file's order.
struct Application {
  std::string name;
  std::vector<Entry> entries;
};

// What identifies one state of the file, so a change by another process is
// noticed: a rename gives a new inode, a rewrite a new time or size.
struct FileIdentity {
  // A missing file has this default identity, so two looks at a missing file compare equal and the
  // empty cache stays valid.
  bool exists = false;
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  // Part of the comparison too, so a change of the owner's write permission alone causes a reload.
  bool read_only = false;
  bool operator==(const FileIdentity&) const = default;
};

APIRET identify(const std::string& path, FileIdentity& identity) {
  identity = {};
  if (path.empty()) return ERROR_PATH_NOT_FOUND;  // no folder to keep profiles in
  struct stat st;
  // A missing file is a normal state: NO_ERROR with exists false. Other failures, such as a folder
  // that may not be searched, are returned.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? NO_ERROR : last_error();
  if (S_ISLNK(st.st_mode)) return ERROR_TOO_MANY_LINKS;
  if (!S_ISREG(st.st_mode)) return ERROR_NOT_REGULAR_FILE;
  identity.exists = true;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.size = static_cast<std::uint64_t>(st.st_size);
  identity.seconds = st.st_mtim.tv_sec;
  identity.nanoseconds = static_cast<std::uint32_t>(st.st_mtim.tv_nsec);
  // Read-only as the suite's attributes have it: no write permission for
  // the owner, whoever runs the program.
  identity.read_only = !(st.st_mode & S_IWUSR);
  return NO_ERROR;
}

// After a failed read, text may hold the first part of the file, so it is to be used only on
// NO_ERROR.
APIRET read_whole(const std::string& path, std::string& text) {
  text.clear();
  FileHandle handle;
  APIRET rc = open_file(path.c_str(), OpenRequest{}, handle);
  if (rc != NO_ERROR) return rc;
  char buffer[65536];
  for (;;) {
    std::size_t count = 0;
    rc = read_file(handle, buffer, sizeof buffer, count);
    if (rc != NO_ERROR || count == 0) break;
    text.append(buffer, count);
  }
  close_file(handle);
  return rc;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One folder after another, 0700, for the default location.
APIRET make_folders(const std::string& path) {
  // Starts at 1 to pass over the root slash and stops at the last one, so the file name itself is
  // not made into a folder: "/a/b/user.ini" creates /a and /a/b. Folders that exist are passed
  // over through EEXIST.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return last_error();
  }
  return NO_ERROR;
}

}  // namespace

// The result holds no raw tab or newline, the two characters that separate fields and lines in the
// file. unescape_profile_field reverses it exactly.
std::string escape_profile_field(std::string_view field) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(field.size());
  // Unsigned, so that bytes from 0x80 up do not turn negative and pass for control characters;
  // they go out unchanged, which keeps UTF-8 text intact.
  for (const unsigned char c : field) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          // 0x1b gives the digits 1 and b, written as \x1b.
          out += digits[c >> 4];
          out += digits[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

bool unescape_profile_field(std::string_view text, std::string& field) {
  field.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A raw tab here means a line with more than two tabs, as the value takes all the rest of the
    // line; parse then refuses the file.
    if (c == '\t' || c == '\n') return false;
    if (c != '\\') {
      field += c;
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\': field += '\\'; break;
      case 't': field += '\t'; break;
      case 'n': field += '\n'; break;
      case 'r': field += '\r'; break;
      case 'x': {
        // Both digits must still be inside the text. In \x41, i is 1 at the x and the size is 4,
        // so i + 2 = 3 is the last valid index; the digits give 4 * 16 + 1 = 65, an A.
        if (i + 2 >= text.size()) return false;
        const int high = hex_digit(text[i + 1]), low = hex_digit(text[i + 2]);
        if (high < 0 || low < 0) return false;
        field += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
}

// One parsed state of the file together with the identity it was read under, so that load_locked
// can tell whether it still holds.
struct Profile::Contents {
  FileIdentity identity;
  std::vector<Application> applications;

  // Compares byte for byte, so case matters. The pointer is good only until the vector next grows
  // or shrinks.
  Application* find(std::string_view name) {
    for (auto& application : applications)
      if (application.name == name) return &application;
    return nullptr;
  }
  static Entry* find(Application& application, std::string_view key) {
    for (auto& entry : application.entries)
      if (entry.key == key) return &entry;
    return nullptr;
  }

  // A known key keeps its place and takes the new value; new keys and applications go to the end.
  // parse uses this as well, so of two lines with the same application and key the later value
  // counts.
  void set(std::string_view application_name, std::string_view key, std::string_view value) {
    Application* application = find(application_name);
    if (!application) application = &applications.emplace_back(Application{std::string(application_name), {}});
    if (Entry* entry = find(*application, key))
      entry->value = value;
    else
      application->entries.push_back({std::string(key), std::string(value)});
  }

  // A failure can leave some entries already stored, which is why load_locked parses into a fresh
  // object and discards it on error.
  APIRET parse(std::string_view text) {
    applications.clear();
    if (text.empty()) return NO_ERROR;
    std::size_t end = text.find('\n');
    const std::string_view first = text.substr(0, end);
    if (first != format_line) return ERROR_INVALID_DATA;
    // end is the newline before the next line. After the last newline the rest is empty and is
    // skipped; a last line without a newline is still read in full, and then end is npos and the
    // loop stops.
    while (end != std::string_view::npos) {
      const std::size_t start = end + 1;
      end = text.find('\n', start);
      const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
      if (line.empty()) continue;
      const std::size_t tab1 = line.find('\t');
      // For a line of app, key and value parted by tabs, tab1 is 3 and tab2 is 7, so the key is
      // the 7 - 3 - 1 = 3 characters from position 4.
      const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
      if (tab2 == std::string_view::npos) return ERROR_INVALID_DATA;
      std::string application, key, value;
      if (!unescape_profile_field(line.substr(0, tab1), application) ||
          !unescape_profile_field(line.substr(tab1 + 1, tab2 - tab1 - 1), key) ||
          !unescape_profile_field(line.substr(tab2 + 1), value))
        return ERROR_INVALID_DATA;
      set(application, key, value);
    }
    return NO_ERROR;
  }

  // An application without entries leaves no line and so would be gone after the next load. With
  // no entries at all, only the format line is written.
  std::string text() const {
    std::string out(format_line);
    out += '\n';
    for (const auto& application : applications) {
      const std::string name = escape_profile_field(application.name);
      for (const auto& entry : application.entries) {
        out += name;
        out += '\t';
        out += escape_profile_field(entry.key);
        out += '\t';
        out += escape_profile_field(entry.value);
        out += '\n';
      }
    }
    return out;
  }
};

// apply runs while change holds both mutex_ and the file lock, so it should work on the Contents
// it is given and not call back into the Profile.
struct Profile::Change {
  std::function<bool(Contents&)> apply;  // false: nothing changed
};

Profile::Profile(std::string path, bool create_folders) : path_(std::move(path)), create_folders_(create_folders) {}
Profile::~Profile() = default;

std::string Profile::path() const {
  // Returns a copy made under the lock, since switch_to may replace path_ from another thread.
  std::lock_guard lock(mutex_);
  return path_;
}

// Brings the cache up to date with the file. The caller holds mutex_.
APIRET Profile::load_locked() {
  FileIdentity identity;
  // Taken before the file is read. If the file changes in between, newer text is kept under an
  // older identity and the next call reads it again; the other way round, old text could pass as
  // current.
  APIRET rc = identify(path_, identity);
  if (rc != NO_ERROR) return rc;
  if (contents_ && contents_->identity == identity) return NO_ERROR;
  auto fresh = std::make_unique<Contents>();
  fresh->identity = identity;
  if (identity.exists) {
    std::string text;
    rc = read_whole(path_, text);
    // The file went away after identify saw it. That counts as a missing file: text is empty,
    // which parse accepts as no entries.
    if (rc == ERROR_FILE_NOT_FOUND) {
      fresh->identity = {};
      rc = NO_ERROR;
    }
    if (rc != NO_ERROR) return rc;
    rc = fresh->parse(text);
    if (rc != NO_ERROR) return rc;
  }
  // Reached only when all went well; after an error the previous contents stay, but the callers
  // return the error without using them.
  contents_ = std::move(fresh);
  return NO_ERROR;
}

// NO_ERROR with no value means the key is not there, which differs from a key stored with an empty
// value.
APIRET Profile::query(std::string_view application, std::string_view key, std::optional<std::string>& value) {
  value.reset();
  std::lock_guard lock(mutex_);
  const APIRET rc = load_locked();
  if (rc != NO_ERROR) return rc;
  if (Application* found = contents_->find(application))
    if (Entry* entry = Contents::find(*found, key)) value = entry->value;
  return NO_ERROR;
}

APIRET Profile::applications(std::vector<std::string>& names) {
  names.clear();
  std::lock_guard lock(mutex_);
  const APIRET rc = load_locked();
  if (rc != NO_ERROR) return rc;
  for (const auto& application : contents_->applications) names.push_back(application.name);
  return NO_ERROR;
}

APIRET Profile::keys(std::string_view application, std::vector<std::string>& names) {
  names.clear();
  std::lock_guard lock(mutex_);
  const APIRET rc = load_locked();
  if (rc != NO_ERROR) return rc;
  // An unknown application gives an empty list and NO_ERROR, not an error.
  if (Application* found = contents_->find(application))
    for (const auto& entry : found->entries) names.push_back(entry.key);
  return NO_ERROR;
}

APIRET Profile::change(const Change& change) {
  std::lock_guard lock(mutex_);
  FileIdentity identity;
  APIRET rc = identify(path_, identity);
  if (rc != NO_ERROR) return rc;
  // Refused before the lock file or anything else is created: the rename
  // would otherwise replace a file its owner made read-only.
  if (identity.read_only) return ERROR_ACCESS_DENIED;
  // Must come before the lock file is opened, because that file lies in the same folder as the
  // profile.
  if (!identity.exists && create_folders_) {
    rc = make_folders(path_);
    if (rc != NO_ERROR) return rc;
  }

  // The lock file serialises writers across processes; the profile itself
  // cannot carry the lock, since every write gives it a new inode.
  FileHandle lock_handle;
  OpenRequest request;
  request.access = Access::read_write;
  request.create_if_missing = true;
  // The lock file stays behind after use. Deleting it could let one writer hold a lock on the old
  // file while another locks a new one of the same name.
  rc = open_file((path_ + ".lock").c_str(), request, lock_handle);
  if (rc != NO_ERROR) return rc;
  // Waits as long as another process holds the lock, with mutex_ held, so other threads using this
  // Profile wait too.
  while (::flock(lock_handle, LOCK_EX) != 0) {
    if (errno != EINTR) {
      rc = last_error();
      close_file(lock_handle);
      return rc;
    }
  }

  // Another process may have written since the last read.
  rc = load_locked();
  // Checked again because the file may have been made read-only, or replaced, while this call
  // waited for the lock.
  if (rc == NO_ERROR && contents_->identity.read_only) rc = ERROR_ACCESS_DENIED;
  // When apply returns false the file is left untouched, the cache stays and the result is
  // NO_ERROR. When it returns true the cache already differs from the file, so it has to be
  // dropped even if the replacement fails.
  if (rc == NO_ERROR && change.apply(*contents_)) {
    const std::string text = contents_->text();
    rc = replace_file(path_.c_str(), text.data(), text.size());
    // Whatever happened, the next call reads the file as it now is.
    contents_.reset();
  }
  close_file(lock_handle);  // releases the lock
  return rc;
}

APIRET Profile::write(std::string_view application, std::string_view key, std::string_view value) {
  return change({[&](Contents& contents) {
    contents.set(application, key, value);
    return true;
  }});
}

// Removing a key that is not there succeeds without writing the file.
APIRET Profile::remove_key(std::string_view application, std::string_view key) {
  return change({[&](Contents& contents) {
    Application* found = contents.find(application);
    if (!found) return false;
    auto& entries = found->entries;
    const auto size = entries.size();
    std::erase_if(entries, [&](const Entry& entry) { return entry.key == key; });
    if (entries.size() == size) return false;
    // Drops the application along with its last key, matching text(), which could not write it
    // anyway. It may move or destroy what found and entries refer to, so neither is used after it.
    std::erase_if(contents.applications, [](const Application& a) { return a.entries.empty(); });
    return true;
  }});
}

APIRET Profile::remove_application(std::string_view application) {
  return change({[&](Contents& contents) {
    const auto size = contents.applications.size();
    std::erase_if(contents.applications, [&](const Application& a) { return a.name == application; });
    return contents.applications.size() != size;
  }});
}

// A missing file passes; what fails is an empty path, a link or other non-regular file, a read
// error or text that parse refuses.
APIRET Profile::check() {
  std::lock_guard lock(mutex_);
  return load_locked();
}

// Forces a reload even when the identity would match, as after a rewrite of equal size within the
// same time stamp.
void Profile::drop_cache() {
  std::lock_guard lock(mutex_);
  contents_.reset();
}

void Profile::switch_to(std::string path, bool create_folders) {
  std::lock_guard lock(mutex_);
  path_ = std::move(path);
  create_folders_ = create_folders;
  contents_.reset();
}

// The named variable wins and is used as written, relative or not; when empty it counts as unset.
// A relative XDG_CONFIG_HOME is passed over. With only HOME=/home/u set, the user profile is
// /home/u/.config/zvx/user.ini. The empty result makes identify answer ERROR_PATH_NOT_FOUND.
std::string default_profile_path(ProfileKind kind) {
  const bool user = kind == ProfileKind::user;
  const char* named = std::getenv(user ? "USER_INI" : "SYSTEM_INI");
  if (named && *named) return named;
  std::string folder;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') {
    folder = config;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};  // nowhere to keep them
    folder = std::string(home) + "/.config";
  }
  return folder + "/zvx/" + (user ? "user.ini" : "system.ini");
}

namespace {

// Decides whether missing folders may be created: for the default location they are, for a path
// named in the environment they are not.
bool is_default_location(ProfileKind kind) {
  const char* named = std::getenv(kind == ProfileKind::user ? "USER_INI" : "SYSTEM_INI");
  return !(named && *named);
}

}  // namespace

// The first call builds both profiles and reads the environment for them; later changes to it have
// no effect on these objects. The references stay valid because reset_process_profiles moves the
// objects to new paths instead of replacing them.
Profile& process_profile(ProfileKind kind) {
  static Profile user(default_profile_path(ProfileKind::user), is_default_location(ProfileKind::user));
  static Profile system(default_profile_path(ProfileKind::system), is_default_location(ProfileKind::system));
  return kind == ProfileKind::user ? user : system;
}

APIRET reset_process_profiles(const std::string& user_path, const std::string& system_path, std::string* failed) {
  // Both files are tried before either profile is switched, so if one is refused both profiles
  // stay where they were. failed may be null.
  for (const std::string* path : {&user_path, &system_path}) {
    Profile probe(*path);
    const APIRET rc = probe.check();
    if (rc != NO_ERROR) {
      if (failed) *failed = *path;
      return rc;
    }
  }
  Profile& user = process_profile(ProfileKind::user);
  Profile& system = process_profile(ProfileKind::system);
  // Folders may be created only when the given path is the default one and that default was not
  // named in the environment.
  user.switch_to(user_path, user_path == default_profile_path(ProfileKind::user) && is_default_location(ProfileKind::user));
  system.switch_to(system_path,
                   system_path == default_profile_path(ProfileKind::system) && is_default_location(ProfileKind::system));
  return NO_ERROR;
}

}  // namespace zvx::os
