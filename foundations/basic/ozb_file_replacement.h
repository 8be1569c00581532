#ifndef ozb_file_replacement_h_
#define ozb_file_replacement_h_
//:
// \file
// \brief Files written whole or not at all.
//
// A file the system writes (a model, parameters, points, a training-set description, an image) is
// written under a temporary name beside it, "<target>.<process number>.tmp", and renamed over its
// target once it is complete and closed. Whatever stops the writing (a failure, memory that runs
// out, a full disk, a signal), a file under the target's name is then either the one that was there
// before or the whole new one. A temporary is removed when its write fails, and also when the
// process is ended by SIGINT or SIGTERM once the program has asked for it
// (ozb_remove_temporaries_on_signals). A process killed otherwise (SIGKILL, a crash of the system)
// may leave a temporary behind: its ".tmp" name is never taken for the file, and it can be deleted.

#include <functional>
#include <string>

#include <signal.h>

//: The name a file replacing target is written under: target, ".", the number of this process and
//  ".tmp".
std::string ozb_temporary_name(const std::string& target);

//: The replacement of one file, from the choice of its temporary to its rename over the target.
//  The temporary is known to the signal handlers of ozb_remove_temporaries_on_signals from the
//  moment the object is made until it is committed or discarded.
class ozb_file_replacement
{
 public:
  //: Prepares to replace target. A target that exists and is not a regular file (a device such as
  //  /dev/null, a FIFO, a symbolic link, a directory) is not replaced but written in place, as it is:
  //  path() is then target itself. Otherwise path() is the temporary, from which anything an earlier
  //  process of the same number left there has been removed. May throw std::bad_alloc.
  explicit ozb_file_replacement(const std::string& target);
  //: Removes the temporary unless it was committed.
  ~ozb_file_replacement();
  ozb_file_replacement(const ozb_file_replacement&) = delete;
  ozb_file_replacement& operator=(const ozb_file_replacement&) = delete;

  //: The file to write: the temporary, or the target when it is written in place.
  const std::string& path() const { return in_place_ ? target_ : temporary_; }
  //: The file to be replaced.
  const std::string& target() const { return target_; }
  //: True when the target is written in place (it is not a regular file).
  bool in_place() const { return in_place_; }
  //: True when the target was a regular file when this object was made.
  bool replaces_existing_file() const { return existed_; }

  //: Puts the file written to path() in place: renames the temporary over the target, after giving
  //  it the permissions of the regular file it replaces. True when done, and at once for a target
  //  written in place. False when the rename fails: the temporary is then removed, and the target is
  //  as it was.
  bool commit();
  //: Gives the replacement up: removes the temporary (nothing for a target written in place).
  void discard();

 private:
  std::string target_;
  std::string temporary_;
  bool in_place_ = false;
  bool existed_ = false;
  unsigned mode_ = 0; // the permissions of the file replaced
  int slot_ = -1;     // where the signal handlers find the temporary, or -1
  bool done_ = false;
};

//: Writes the file target whole or not at all. write(path) writes the whole file to path (the
//  temporary, or target itself when it is written in place, see ozb_file_replacement) and gives
//  false when it could not (the file could not be created, a write or the closing failed). True
//  when the file is complete under target. False, with target as it was and the temporary removed,
//  when write fails or when the rename fails. A regular file that may not be written is not
//  replaced: write is given target itself, whose opening for writing fails (with the writer's own
//  message, as without the replacement) and leaves it as it was. An exception from write
//  (std::bad_alloc) goes on, with target as it was and the temporary removed.
bool ozb_write_file_whole(const std::string& target, const std::function<bool(const std::string& path)>& write);

//: Makes SIGINT and SIGTERM remove the temporaries of the replacements not yet committed, then end
//  the process by the signal as it would have ended without the handler. A signal the process
//  ignores, or handles itself, is left as it is. For programs: a library never installs handlers.
void ozb_remove_temporaries_on_signals();

//: While it lives, SIGINT and SIGTERM are blocked on the calling thread; the mask it found is put
//  back after. Threads started meanwhile inherit the block, so that those signals reach the thread
//  that writes the files, whose writing they interrupt: no temporary can then be created after the
//  handler has removed the others.
class ozb_stop_signals_blocked
{
 public:
  ozb_stop_signals_blocked();
  ~ozb_stop_signals_blocked();
  ozb_stop_signals_blocked(const ozb_stop_signals_blocked&) = delete;
  ozb_stop_signals_blocked& operator=(const ozb_stop_signals_blocked&) = delete;

 private:
  sigset_t old_;
};

#endif // ozb_file_replacement_h_
