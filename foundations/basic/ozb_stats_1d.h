#ifndef ozb_stats_1d_h_
#define ozb_stats_1d_h_
// Running statistics of a stream of numbers.

#include <iosfwd>

class vsl_b_ostream;
class vsl_b_istream;

//: Count, sum, sum of squares, minimum and maximum of the samples added so far, with the mean,
// variance, standard deviation and standard error derived from them.
class ozb_stats_1d
{
 public:
  ozb_stats_1d() = default;

  //: Forget every sample.
  void clear();

  //: Add one sample.
  void add_sample(double x);

  int n_obs() const { return n_obs_; }
  double sum() const { return sum_; }
  double sum_sq() const { return sum_sq_; }

  //: Mean of the samples; 0 when there are none.
  double mean() const;
  //: Population variance (divisor n); 0 when there are no samples. Never negative.
  double variance() const;
  //: Square root of the variance; 0 when there are no samples.
  double sd() const;
  //: sqrt(variance / n); 0 when there are no samples.
  double std_error() const;
  //: Smallest sample; 0 when there are none.
  double min() const;
  //: Largest sample; 0 when there are none.
  double max() const;

  //: Merge the samples of other into this one.
  ozb_stats_1d& operator+=(const ozb_stats_1d& other);

  //: Equal counts, and sum, sum of squares, minimum and maximum each within 1e-8.
  bool operator==(const ozb_stats_1d& other) const;
  bool operator!=(const ozb_stats_1d& other) const { return !(*this == other); }

  //: "ozb_stats_1d: " then "No samples." or the mean, sd, range and count; no line end.
  void print_summary(std::ostream& os) const;

  short version_no() const { return 1; }
  void b_write(vsl_b_ostream& bfs) const;
  void b_read(vsl_b_istream& bfs);

 private:
  double sum_ = 0.0;
  double sum_sq_ = 0.0;
  double min_v_ = 0.0;  // meaningful only while n_obs_ > 0
  double max_v_ = 0.0;  // meaningful only while n_obs_ > 0
  int n_obs_ = 0;
};

//: a copy of a merged with b.
ozb_stats_1d operator+(const ozb_stats_1d& a, const ozb_stats_1d& b);

std::ostream& operator<<(std::ostream& os, const ozb_stats_1d& stats);

void vsl_b_write(vsl_b_ostream& bfs, const ozb_stats_1d& stats);
void vsl_b_read(vsl_b_istream& bfs, ozb_stats_1d& stats);
void vsl_print_summary(std::ostream& os, const ozb_stats_1d& stats);

#endif // ozb_stats_1d_h_
