#ifndef xulp_sampler_base_h_
#define xulp_sampler_base_h_
//:
// \file
// \brief Base class of the samplers that draw vectors from a density.

#include <iosfwd>
#include <string>
#include <vector>

#include <vnl/vnl_vector.h>

class xulp_pdf_base;

//: Draws random vectors from a density it refers to without owning it.
// The density must outlive the sampler. Samplers have no binary form.
class xulp_sampler_base
{
  const xulp_pdf_base* model_ = nullptr;

 public:
  xulp_sampler_base() = default;
  xulp_sampler_base(const xulp_sampler_base&) = default;
  xulp_sampler_base& operator=(const xulp_sampler_base&) = default;
  virtual ~xulp_sampler_base();

  //: Binds the density drawn from (not owned).
  virtual void set_model(const xulp_pdf_base& model);

  //: One draw into x.
  virtual void sample(vnl_vector<double>& x) = 0;

  //: One draw into each element of samples, in order (the list is not resized).
  virtual void get_samples(std::vector<vnl_vector<double>>& samples);

  //: One draw into each element of samples, in order (the list is not resized).
  virtual void draw_samples(std::vector<vnl_vector<double>>& samples);

  //: draw_samples(samples), then p resized to the number of samples and p[i] the density (not its
  // log) at sample i.
  virtual void draw_samples_with_density(std::vector<vnl_vector<double>>& samples,
                                         vnl_vector<double>& p);

  //: Restarts the random sequence from seed.
  virtual void reseed(unsigned long seed) = 0;

  //: "xulp_sampler_base".
  virtual std::string is_a() const;
  //: True for "xulp_sampler_base".
  virtual bool is_class(const std::string& s) const;
  //: A copy, owned by the caller, bound to the same density.
  virtual xulp_sampler_base* clone() const = 0;
  //: The indentation, "PDF: ", then the density in pointer form one indentation level deeper.
  virtual void print_summary(std::ostream& os) const;

  //: The bound density (null before set_model).
  const xulp_pdf_base* model() const { return model_; }
};

//: Prints the class name, ": " and the summary one indentation level deeper.
std::ostream& operator<<(std::ostream& os, const xulp_sampler_base& s);
//: As above, or "No xulp_sampler_base defined." when s is null.
std::ostream& operator<<(std::ostream& os, const xulp_sampler_base* s);

#endif // xulp_sampler_base_h_
