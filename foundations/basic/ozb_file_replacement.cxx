#include "ozb_file_replacement.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <exception>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// ---------------------------------------------------------------------------------------------
// The temporaries not yet committed, where a signal handler can find them. A handler may run on any
// thread at any moment, so the table is read without locks: a slot's version is odd while its path
// changes, and a handler removes a path only when it read the same even version before and after
// copying it. A temporary that finds no free slot is written all the same; only a signal would then
// leave it behind.

const int n_slots = 16;

struct slot
{
  std::atomic<bool> taken{false};
  std::atomic<bool> live{false};
  std::atomic<unsigned> version{0};
  std::atomic<char> path[PATH_MAX];
};

slot slots[n_slots];

int register_temporary(const std::string& path)
{
  if (path.size() >= std::size_t(PATH_MAX))
    return -1;
  for (int i = 0; i < n_slots; ++i)
  {
    bool free = false;
    if (!slots[i].taken.compare_exchange_strong(free, true))
      continue;
    slot& s = slots[i];
    s.version.fetch_add(1);
    for (std::size_t k = 0; k < path.size(); ++k)
      s.path[k].store(path[k], std::memory_order_relaxed);
    s.path[path.size()].store('\0', std::memory_order_relaxed);
    s.version.fetch_add(1);
    s.live.store(true);
    return i;
  }
  return -1;
}

void unregister_temporary(int i)
{
  if (i < 0)
    return;
  slots[i].live.store(false);
  slots[i].taken.store(false);
}

// Async-signal-safe: atomics that are free of locks, and unlink.
void remove_registered_temporaries()
{
  char copy[PATH_MAX];
  for (slot& s : slots)
  {
    if (!s.live.load())
      continue;
    const unsigned before = s.version.load();
    if (before % 2 != 0)
      continue;
    std::size_t k = 0;
    while (k + 1 < sizeof copy && (copy[k] = s.path[k].load(std::memory_order_relaxed)) != '\0')
      ++k;
    copy[k] = '\0';
    if (s.version.load() == before && s.live.load())
      ::unlink(copy);
  }
}

extern "C" void remove_temporaries_and_end(int sig)
{
  remove_registered_temporaries();
  // The handler was reset to the default on entry (SA_RESETHAND); the signal, blocked while its
  // handler runs, ends the process as soon as it is let through.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::raise(sig);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

//: The folder of path (".": a name without one).
std::string folder_of(const std::string& path)
{
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}
} // namespace

std::string ozb_temporary_name(const std::string& target)
{
  return target + '.' + std::to_string(::getpid()) + ".tmp";
}

ozb_file_replacement::ozb_file_replacement(const std::string& target) : target_(target)
{
  struct stat st;
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  existed_ = exists && S_ISREG(st.st_mode);
  if (existed_)
    mode_ = unsigned(st.st_mode & 07777);
  // Not a file of ours to replace; or one that may be written where no file may be created beside
  // it: written in place, as it is.
  in_place_ = exists && (!existed_ || ::access(folder_of(target).c_str(), W_OK | X_OK) != 0);
  if (in_place_)
    return;
  temporary_ = ozb_temporary_name(target);
  slot_ = register_temporary(temporary_);
  ::unlink(temporary_.c_str());
}

ozb_file_replacement::~ozb_file_replacement() { discard(); }

bool ozb_file_replacement::commit()
{
  if (done_ || in_place_)
    return done_ = true;
  // The replaced file's permissions, which a file created afresh would not have; a file system that
  // keeps none refuses, and the file keeps those it was created with.
  if (existed_)
    ::chmod(temporary_.c_str(), mode_t(mode_));
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
  {
    discard();
    return false;
  }
  done_ = true;
  unregister_temporary(slot_);
  slot_ = -1;
  return true;
}

void ozb_file_replacement::discard()
{
  if (done_)
    return;
  done_ = true;
  if (!in_place_)
  {
    const int saved = errno;
    ::unlink(temporary_.c_str());
    errno = saved;
  }
  unregister_temporary(slot_);
  slot_ = -1;
}

bool ozb_write_file_whole(const std::string& target, const std::function<bool(const std::string& path)>& write)
{
  ozb_file_replacement file(target);
  // A file that may not be written is not replaced either: it is handed to write as it is, whose
  // opening of it for writing fails, with the writer's own message, and leaves it as it was.
  if (file.replaces_existing_file() && !file.in_place() && ::access(target.c_str(), W_OK) != 0)
  {
    file.discard();
    return write(target);
  }
  if (!write(file.path()))
    return false;
  return file.commit();
}

void ozb_remove_temporaries_on_signals()
{
  for (const int sig : {SIGINT, SIGTERM})
  {
    struct sigaction old;
    if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
      continue;
    struct sigaction act = {};
    act.sa_handler = remove_temporaries_and_end;
    sigemptyset(&act.sa_mask);
    sigaddset(&act.sa_mask, SIGINT);
    sigaddset(&act.sa_mask, SIGTERM);
    act.sa_flags = SA_RESETHAND;
    ::sigaction(sig, &act, nullptr);
  }
}

ozb_stop_signals_blocked::ozb_stop_signals_blocked()
{
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &stop, &old_);
}

ozb_stop_signals_blocked::~ozb_stop_signals_blocked() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
