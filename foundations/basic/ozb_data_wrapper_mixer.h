#ifndef ozb_data_wrapper_mixer_h_
#define ozb_data_wrapper_mixer_h_
// Several data wrappers presented one after the other as a single sequence.

#include <string>
#include <vector>

#include "ozb_data_wrapper.h"

//: Every sample of the first source in its own order, then every sample of the second, and so
// on. The sources are not owned; copies and clones share them (moving one moves the sources under
// the other). The total size is taken when the sources are set. Instantiated for
// vnl_vector<double>.
template <class T>
class ozb_data_wrapper_mixer : public ozb_data_wrapper<T>
{
 public:
  //: No sources.
  ozb_data_wrapper_mixer() = default;

  //: The samples of first, then those of second.
  ozb_data_wrapper_mixer(ozb_data_wrapper<T>& first, ozb_data_wrapper<T>& second);

  //: The samples of each source in turn.
  explicit ozb_data_wrapper_mixer(const std::vector<ozb_data_wrapper<T>*>& sources);

  //: The samples of sources[0] .. sources[n_sources-1] in turn.
  ozb_data_wrapper_mixer(ozb_data_wrapper<T>** sources, unsigned n_sources);

  //: Use the given sources, in order, and position on the first sample.
  // Aborts when the sources hold no sample at all.
  void set(ozb_data_wrapper<T>** sources, unsigned n_sources);

  unsigned size() const override { return n_; }

  //: Position on the first sample (of the first source that has any).
  void reset() override;

  //: The current sample. Aborts when the mixer has no sources.
  const T& current() override;

  bool next() override;
  unsigned index() const override { return index_; }

  //: Jump to sample n (the source that holds it jumps to its own position); aborts when n is not
  // below size().
  void set_index(unsigned n) override;

  ozb_data_wrapper<T>* clone() const override;
  std::string is_a() const override;
  bool is_class(const std::string& s) const override;

 private:
  std::vector<ozb_data_wrapper<T>*> wrappers_;
  unsigned n_ = 0;
  unsigned index_ = 0;
  unsigned current_wrapper_ = 0;
};

#endif // ozb_data_wrapper_mixer_h_
