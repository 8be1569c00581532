/*
 * Implements a two-stage vector model that owns a compressor and a top model and deep-copies both.
 * Copy construction, assignment, set and b_read first build the new parts, held in unique_ptr or
 * locals, and delete the old ones only after every step that can fail. The model therefore keeps
 * its previous parts when a clone or a read fails. b_read also checks that the compressor, top
 * model and density agree in size before committing. It bounds recursion through compressed top
 * models with a per-thread depth counter.
 */
#include "kesp_compressed_vector_model.h"

#include <iostream>
#include <memory>
#include <sstream>

#include <gasq_haar_1d_compressor.h>
#include <gasq_vector_compressor.h>
#include <ozb_nesting_guard.h>
#include <vsl/vsl_binary_explicit_io.h>
#include <vsl/vsl_binary_io.h>
#include <vsl/vsl_indent.h>
#include <xulp_pdf_base.h>

#include "kesp_compressed_vector_model_cache.h"

kesp_compressed_vector_model::kesp_compressed_vector_model()
{
  // The default model gets a kesp_compressed_vector_model_cache through the base's set_cache.
  set_cache(kesp_compressed_vector_model_cache());
}

kesp_compressed_vector_model::kesp_compressed_vector_model(const kesp_compressed_vector_model& other)
  : kesp_vector_model(other)
{
  // Both are cloned before either is taken: no destructor runs when a constructor throws, so a
  // clone that cannot have its memory must find nothing to leak.
  std::unique_ptr<gasq_vector_compressor> c(other.compressor_ ? other.compressor_->clone() : nullptr);
  std::unique_ptr<kesp_vector_model> t(other.top_model_ ? other.top_model_->clone() : nullptr);
  compressor_ = c.release();
  top_model_ = t.release();
}

kesp_compressed_vector_model& kesp_compressed_vector_model::operator=(const kesp_compressed_vector_model& other)
{
  if (this == &other)
    return *this;
  // Both clones are taken before the base assignment and the deletes, so a failing clone leaves
  // this object untouched.
  std::unique_ptr<gasq_vector_compressor> c(other.compressor_ ? other.compressor_->clone() : nullptr);
  std::unique_ptr<kesp_vector_model> t(other.top_model_ ? other.top_model_->clone() : nullptr);
  kesp_vector_model::operator=(other);
  delete top_model_;
  delete compressor_;
  compressor_ = c.release();
  top_model_ = t.release();
  return *this;
}

kesp_compressed_vector_model::~kesp_compressed_vector_model()
{
  delete top_model_;
  delete compressor_;
}

void kesp_compressed_vector_model::set(const kesp_vector_model& top_model,
                                       const gasq_vector_compressor& compressor,
                                       const vnl_vector<double>& mean,
                                       const vnl_vector<double>& total_var,
                                       const vnl_vector<double>& res_var)
{
  kesp_vector_model::set(mean, total_var, res_var);
  // The address check skips a needless copy when the held part is passed back in; the clone is
  // made before the delete, so that case would still be correct without it.
  if (&compressor != compressor_)
  {
    gasq_vector_compressor* c = compressor.clone();
    delete compressor_;
    compressor_ = c;
  }
  if (&top_model != top_model_)
  {
    kesp_vector_model* t = top_model.clone();
    delete top_model_;
    top_model_ = t;
  }
}

std::string kesp_compressed_vector_model::is_a() const
{
  return "kesp_compressed_vector_model";
}

kesp_vector_model* kesp_compressed_vector_model::clone() const
{
  return new kesp_compressed_vector_model(*this);
}

void kesp_compressed_vector_model::print_summary(std::ostream& os) const
{
  kesp_vector_model::print_summary(os);
  os << vsl_indent() << "Compressor: ";
  if (compressor_)
    os << static_cast<const gasq_vector_compressor*>(compressor_);
  else
    os << "None defined.";
  os << '\n' << vsl_indent() << "Top model: ";
  if (top_model_)
    os << static_cast<const kesp_vector_model*>(top_model_);
  else
    os << "None defined.";
}

void kesp_compressed_vector_model::b_write(vsl_b_ostream& bfs) const
{
  vsl_b_write(bfs, version_no());
  write_base_record(bfs);
  vsl_b_write(bfs, static_cast<const kesp_vector_model*>(top_model_));
  vsl_b_write(bfs, static_cast<const gasq_vector_compressor*>(compressor_));
}

std::string kesp_compressed_vector_model::use_problem() const
{
  std::string why = kesp_vector_model::use_problem();
  if (!why.empty())
    return why;
  if (!compressor_)
    return "has no compressor";
  if (!top_model_)
    return "has no top model";
  why = top_model_->use_problem();
  if (!why.empty())
    return "has a top model (" + top_model_->is_a() + ") that " + why;
  return why;
}

void kesp_compressed_vector_model::b_read(vsl_b_istream& bfs)
{
  const char* who = "kesp_compressed_vector_model::b_read(vsl_b_istream&) ";
  if (!bfs)
    return;
  // Every nested b_read on the same thread shares reading_depth; a record whose top model is
  // itself compressed recurses back here, and the guard compares the depth with max_nesting.
  static thread_local unsigned reading_depth = 0;
  const ozb_nesting_guard guard(reading_depth, max_nesting);
  if (!guard.ok())
  {
    reject_record(bfs, who, "Compressed models nested more than " + std::to_string(max_nesting) + " deep");
    return;
  }
  short version = 0;
  if (!vsl_detail::read_version(bfs, version, 1, who))
    return;
  base_record rec;
  if (!read_base_record(bfs, rec, who))
    return;
  kesp_vector_model* t = nullptr;
  vsl_b_read(bfs, t);
  // Taking ownership at once means any early return below frees whatever was read.
  std::unique_ptr<kesp_vector_model> top(t);
  gasq_vector_compressor* c = nullptr;
  vsl_b_read(bfs, c);
  std::unique_ptr<gasq_vector_compressor> comp(c);
  if (!bfs)
    return;

  // The cache chains the compressor and the top model's cache: their sizes must agree.
  std::ostringstream what;
  // Only a Haar compressor exposes the sizes compared in the first two tests; other compressors go
  // straight to the density test, and only the first mismatch found is reported.
  const gasq_haar_1d_compressor* haar = dynamic_cast<const gasq_haar_1d_compressor*>(comp.get());
  if (haar && haar->mean().size() != rec.mean.size())
    what << "Mean has " << rec.mean.size() << " elements, compressor " << haar->mean().size();
  else if (haar && top && haar->indices().size() != top->mean().size())
    what << "Compressor keeps " << haar->indices().size() << " values, top model has "
         << top->mean().size() << " elements";
  else if (rec.pdf && (!top || !top->pdf() || top->pdf()->n_dims() != rec.pdf->n_dims()))
    what << "Density has " << rec.pdf->n_dims() << " dimensions, top model's "
         << (top && top->pdf() ? top->pdf()->n_dims() : 0u);
  if (!what.str().empty())
  {
    reject_record(bfs, who, what.str());
    return;
  }

  // The model is changed only here, after every read and check has passed.
  commit_base_record(rec);
  delete top_model_;
  top_model_ = top.release();
  delete compressor_;
  compressor_ = comp.release();
}
