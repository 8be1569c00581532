#ifndef xulp_pdf_base_h_
#define xulp_pdf_base_h_
//:
// \file
// \brief Base class of the probability densities over real vectors.

#include <iosfwd>
#include <string>

#include <vnl/vnl_vector.h>

class vsl_b_ostream;
class vsl_b_istream;
class xulp_sampler_base;

//: A probability density over real vectors, with its mean and the variance of each element.
// Concrete densities give the log density, its gradient, a plausibility threshold and the nearest
// plausible point; they are persisted through vsl_binary_loader<xulp_pdf_base>.
class xulp_pdf_base
{
  vnl_vector<double> mean_;
  vnl_vector<double> var_;

 protected:
  //: Sets the mean and the variances (derived classes recompute what they derive from them).
  void set_mean_and_variance(const vnl_vector<double>& mean, const vnl_vector<double>& var)
  {
    mean_ = mean;
    var_ = var;
  }

  //: Writes the base part of the record: short version 1, the mean and the variances.
  void b_write_base(vsl_b_ostream& bfs) const;

  //: Reads the base part of the record written by b_write_base.
  // Returns true when a complete, consistent base part was read and stored. Otherwise (stream
  // already bad, unknown version, damaged record) the density keeps its previous mean and
  // variances, an unknown version or a damaged record is reported on std::cerr and the stream
  // is put into its bad state.
  bool b_read_base(vsl_b_istream& bfs);

 public:
  xulp_pdf_base() = default;
  xulp_pdf_base(const xulp_pdf_base&) = default;
  xulp_pdf_base& operator=(const xulp_pdf_base&) = default;

  virtual ~xulp_pdf_base();

  //: Mean of the density; its length is the dimension.
  const vnl_vector<double>& mean() const { return mean_; }
  //: Variance of each element.
  const vnl_vector<double>& variance() const { return var_; }
  //: Dimension (the length of the mean).
  unsigned n_dims() const { return mean_.size(); }

  //: Number of peaks of the density (1).
  virtual int n_peaks() const;

  //: Position of peak i (the mean, whatever i is).
  virtual const vnl_vector<double>& peak(unsigned i) const;

  //: Log of the density at x.
  virtual double log_p(const vnl_vector<double>& x) const = 0;

  //: The density at x: exp(log_p(x)).
  virtual double operator()(const vnl_vector<double>& x) const;

  //: Gradient of the density (not of its log) at x into g; the density at x into p.
  virtual void gradient(vnl_vector<double>& g, const vnl_vector<double>& x, double& p) const = 0;

  //: A new sampler bound to this density; the caller deletes it. It must not outlive the density.
  virtual xulp_sampler_base* new_sampler() const = 0;

  //: Log density that a proportion pass_proportion of samples drawn from the density reach or
  // exceed. This general form estimates it by drawing samples from a fresh sampler (so the result
  // is reproducible); densities with an analytic threshold override it.
  // A proportion of 0 or below gives +infinity (no sample passes), 1 or above -infinity.
  virtual double log_prob_thresh(double pass_proportion) const;

  //: Moves x in place to the nearest point whose log density is at least log_p_min.
  virtual void nearest_plausible(vnl_vector<double>& x, double log_p_min) const = 0;

  //: True when mean and variance have the same, non-zero length.
  virtual bool is_valid_pdf() const;

  //: Version number of the base part of the record.
  short version_no() const { return 1; }

  //: Name of the class ("xulp_pdf_base").
  virtual std::string is_a() const;

  //: True when s names this class or one of its bases.
  virtual bool is_class(const std::string& s) const;

  //: A copy of this density, owned by the caller.
  virtual xulp_pdf_base* clone() const = 0;

  //: Prints the summary. The body given here, which derived classes call, prints
  // "N. Dims: " n "  Mean: " (...) "  Variance: " (...).
  virtual void print_summary(std::ostream& os) const = 0;

  //: Writes the record.
  virtual void b_write(vsl_b_ostream& bfs) const = 0;

  //: Reads the record.
  virtual void b_read(vsl_b_istream& bfs) = 0;
};

//: Prints "(", the first elements (at most 3) each followed by " ", "..." when there are more
// than 3, and ")".
void xulp_print_vector_summary(std::ostream& os, const vnl_vector<double>& v);

//: Adds a clone of b to the prototypes of vsl_binary_loader<xulp_pdf_base>.
void vsl_add_to_binary_loader(const xulp_pdf_base& b);

//: Writes the record of b.
void vsl_b_write(vsl_b_ostream& bfs, const xulp_pdf_base& b);
//: Reads the record of b.
void vsl_b_read(vsl_b_istream& bfs, xulp_pdf_base& b);

//: Writes a polymorphic pointer: the class name and the record, or "VSL_NULL_PTR".
void vsl_b_write(vsl_b_ostream& bfs, const xulp_pdf_base* b);
//: Reads a polymorphic pointer through vsl_binary_loader<xulp_pdf_base>.
void vsl_b_read(vsl_b_istream& bfs, xulp_pdf_base*& b);

//: Prints the summary of b.
void vsl_print_summary(std::ostream& os, const xulp_pdf_base& b);
//: Prints the summary of b, or "No xulp_pdf_base defined." when null.
void vsl_print_summary(std::ostream& os, const xulp_pdf_base* b);

//: Prints the class name, ": " and the summary one indentation level deeper.
std::ostream& operator<<(std::ostream& os, const xulp_pdf_base& b);
//: As above, or "No xulp_pdf_base defined." when b is null.
std::ostream& operator<<(std::ostream& os, const xulp_pdf_base* b);

#endif // xulp_pdf_base_h_
